#pragma once
// Helpers for the tests that run on a private X server (run_desktop.sh):
// condition waits that keep the Qt event loop turning, and the typing target.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

namespace orvex::desktop {

// Turns the event loop until cond holds or timeoutMs passes.
inline bool waitFor(const std::function<bool()>& cond, int timeoutMs = 5000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!cond()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents();
  }
  return true;
}

// Runs a shell command (xdotool, setxkbmap) and tells whether it succeeded.
inline bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The two-field window of tests/desktop/target, started and followed.
class Target {
 public:
  // accessible false: the window stays off the accessibility bus, so that its
  // field cannot be read there.
  explicit Target(const QString& initialText = {}, bool accessible = true) {
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readLines(); });
    QStringList args;
    if (!accessible) args << QStringLiteral("--inaccessible");
    if (!initialText.isEmpty()) args << initialText;
    process_.start(QStringLiteral(ORVEX_TARGET_EXE), args);
  }
  ~Target() {
    process_.kill();
    process_.waitForFinished(3000);
  }
  // Waits until the window shows and has the keyboard focus.
  bool ready() { return waitFor([this] { return window_ != 0; }, 15000); }
  unsigned long window() const { return window_; }
  QString field(int n) const { return n == 1 ? one_ : two_; }
  int returns() const { return returns_; }
  // Waits until field n reads exactly `text`.
  bool fieldIs(int n, const QString& text, int timeoutMs = 5000) {
    return waitFor([&] { return field(n) == text; }, timeoutMs);
  }
  qint64 pid() const { return process_.processId(); }
  // Empties both fields, puts the cursor in the first, and waits until the
  // window says so.
  bool clear() {
    one_ = two_ = QStringLiteral("?");
    process_.write("clear\n");
    return waitFor([this] { return one_.isEmpty() && two_.isEmpty(); });
  }
  // Puts text into field 1 and waits until the window says so.
  bool set(const QString& text) {
    one_ = QStringLiteral("?");
    process_.write("set " + text.toUtf8() + "\n");
    return waitFor([&] { return one_ == text; });
  }
  // Makes the target program own the PRIMARY selection, holding text.
  bool ownPrimary(const QString& text) {
    primary_ = false;
    process_.write("primary " + text.toUtf8() + "\n");
    return waitFor([this] { return primary_; });
  }
  // Puts text on the clipboard from the target window.
  bool copy(const QString& text) {
    copied_ = false;
    process_.write("copy " + text.toUtf8() + "\n");
    return waitFor([this] { return copied_; });
  }
  // The clipboard's text as the target window sees it.
  std::optional<QString> clipboard() {
    clip_.reset();
    process_.write("clip?\n");
    if (!waitFor([this] { return clip_.has_value(); })) return std::nullopt;
    return clip_;
  }

 private:
  void readLines() {
    while (process_.canReadLine()) {
      QString line = QString::fromUtf8(process_.readLine()).chopped(1);
      if (line.startsWith(QLatin1String("ready "))) window_ = line.mid(6).toULong();
      else if (line.startsWith(QLatin1String("1:"))) one_ = line.mid(2);
      else if (line.startsWith(QLatin1String("2:"))) two_ = line.mid(2);
      else if (line.startsWith(QLatin1String("return"))) ++returns_;
      else if (line == QLatin1String("primary")) primary_ = true;
      else if (line == QLatin1String("copied")) copied_ = true;
      else if (line.startsWith(QLatin1String("clip:"))) clip_ = line.mid(5);
    }
  }
  QProcess process_;
  unsigned long window_ = 0;
  QString one_, two_;
  int returns_ = 0;
  bool primary_ = false;
  bool copied_ = false;
  std::optional<QString> clip_;
};

}  // namespace orvex::desktop
