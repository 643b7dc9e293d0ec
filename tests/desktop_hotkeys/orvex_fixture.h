#pragma once
// The real program on a private X server: a data directory with one place
// (Salt Lake City, UT 84101), a copy of the program beside it (the program
// reads its data from its own directory), an ORVEX.INI written by the test,
// and the program started and followed until its main window shows.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "support/datadir_builder.h"

namespace orvex::desktop {

// Lets the event loop sleep until something happens (a short tick looks at
// conditions that only the X server knows about), until cond holds or the
// time is up.
inline bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 5000) {
  if (cond()) return true;
  QDeadlineTimer deadline(timeoutMs);
  QTimer tick;
  tick.start(1);
  while (!cond()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// `orvex ARGS` as a desktop's key binding runs it: exit status (-1 when it
// did not end normally) and error output.
inline int OrvexCommand(const QStringList& args, QString* err = nullptr) {
  QProcess p;
  p.start(QStringLiteral(ORVEX_EXE), args);
  if (!p.waitForFinished(20000)) return -1;
  if (err) *err = QString::fromLocal8Bit(p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The program on the fixture data (Salt Lake City, UT 84101) in a desktop
// session it picks itself: copied beside the data, started with an
// ORVEX.INI, and followed until shown() holds and the bus answers for it.
class SessionOrvex {
 public:
  SessionOrvex() {
    testing::WriteOnePlaceDataSet(path("").toStdString());
    const QString exe = path("orvex");
    ok_ = QFile::copy(QStringLiteral(ORVEX_EXE), exe) &&
          QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
  }
  ~SessionOrvex() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  QString path(const QString& name) const { return dir_.filePath(name); }

  // accessible: the program's own windows on the accessibility bus, where a
  // test can read its boxes.
  bool start(const QByteArray& ini, const std::function<bool()>& shown, bool accessible = false) {
    QFile f(path("ORVEX.INI"));
    if (!ok_ || !f.open(QIODevice::WriteOnly) || f.write(ini) != ini.size()) return false;
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVEX_INI", path("ORVEX.INI"));
    env.insert("ORVEX_PRESS_LOG", "-");  // the program's record of each press, shown with a failure
    env.remove("QT_QPA_PLATFORM");
    env.remove("ORVEX_SESSION");
    if (accessible) env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(path("orvex"), {});
    if (!process_.waitForStarted(10000)) return false;
    return waitUntil(shown, 60000) && waitUntil([] { return OrvexCommand({"--show"}) == 0; }, 30000);
  }
  bool running() const { return process_.state() == QProcess::Running; }
  qint64 pid() const { return process_.processId(); }
  // For a failure's message: empty while the program runs.
  std::string ended() const {
    if (running()) return {};
    return process_.exitStatus() == QProcess::CrashExit ? " (the program crashed)"
                                                        : " (the program has ended, code " +
                                                              std::to_string(process_.exitCode()) + ")";
  }

  // `orvex ARGS` as a desktop's key binding runs it.
  int command(const QStringList& args, QString* err = nullptr) const { return OrvexCommand(args, err); }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  bool ok_ = dir_.isValid();
};

// A command's standard output, or nullopt when it failed.
inline std::optional<QString> output(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return std::nullopt;
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Mapped windows whose title matches the regular expression.
inline QList<unsigned long> visibleWindows(const QString& titleRegex) {
  QList<unsigned long> ids;
  if (auto out = output("xdotool", {"search", "--onlyvisible", "--name", titleRegex}))
    for (const QString& line : out->split('\n', Qt::SkipEmptyParts)) ids << line.toULong();
  return ids;
}

// The first window of process pid whose title matches, mapped or (with
// mappedOnly false) not; 0 when there is none. A window of a program that
// ended a moment ago can still be on the screen until the X server has taken
// in that it went, so a window is looked for by its process too.
inline unsigned long windowOf(qint64 pid, const QString& titleRegex, bool mappedOnly = true) {
  if (pid <= 0) return 0;
  QStringList args{"search"};
  if (mappedOnly) args << "--onlyvisible";
  args << "--pid" << QString::number(pid) << "--name" << titleRegex;
  const auto out = output("xdotool", args);
  return out ? out->section('\n', 0, 0).toULong() : 0;
}

// openbox on the test's display, running once it has announced itself on the
// root window; a process that did not start is returned all the same (the
// caller skips on its state).
inline QProcess* StartOpenbox() {
  auto* wm = new QProcess;
  wm->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  wm->start("openbox", {"--sm-disable"});
  if (!wm->waitForStarted(10000)) return wm;
  waitUntil([] {
    const auto out = output("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
    return out && out->contains("window id");
  }, 20000);
  return wm;
}

inline void StopOpenbox(QProcess*& wm) {
  wm->terminate();
  wm->waitForFinished(5000);
  delete wm;
  wm = nullptr;
}

inline const char* const MainWindowTitle = "^Orvex 2000$";

class OrvexProgram {
 public:
  OrvexProgram() {
    testing::WriteOnePlaceDataSet(path("").toStdString());
    const QString exe = path("orvex");
    ok_ = QFile::copy(QStringLiteral(ORVEX_EXE), exe) &&
          QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
    // Named objects live under the runtime directory: a private one keeps a
    // running program of the user's from refusing ours.
    ok_ = ok_ && QDir().mkpath(path("run")) &&
          QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  ~OrvexProgram() { stop(); }

  QString path(const QString& name) const { return dir_.filePath(name); }

  void writeIni(const QByteArray& text) {
    QFile f(path("ORVEX.INI"));
    ok_ = ok_ && f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
  }

  // Starts the program and waits for its main window.
  bool start() { return launch() && waitUntil([this] { return mainWindow() != 0; }, 20000); }
  // Starts the program.
  bool launch() {
    if (!ok_) return false;
    process_.setProcessEnvironment(environment());
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(path("orvex"), {});
    return process_.waitForStarted(10000);
  }
  // `orvex ARGS` started in the program's environment (a second start, a
  // trigger command): its exit status, -1 when it did not end normally.
  int command(const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(path("orvex"), args);
    if (!p.waitForFinished(20000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
  }

  bool running() const { return process_.state() == QProcess::Running; }
  qint64 pid() const { return process_.processId(); }

  // The main window, mapped or not; 0 before it exists.
  unsigned long anyMainWindow() const { return windowOf(pid(), MainWindowTitle, false); }
  // The mapped main window; 0 while it is hidden.
  unsigned long mainWindow() const { return windowOf(pid(), MainWindowTitle); }

 private:
  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVEX_INI", path("ORVEX.INI"));
    env.insert("ORVEX_PRESS_LOG", "-");  // the program's record of each press, shown with a failure
    env.insert("XDG_RUNTIME_DIR", path("run"));
    return env;
  }
  QTemporaryDir dir_;
  QProcess process_;
  bool ok_ = dir_.isValid();
};

// ORVEX.INI lines for one hot key slot.
inline QByteArray HotKeySection(int slot, int source, int dest, const char* format) {
  return QStringLiteral("[Hot Key %1]\nName=Test %1\nIn Use=Yes\nSource=%2\nDestination=%3\nFormat=%4\n\n")
      .arg(slot)
      .arg(source)
      .arg(dest)
      .arg(QLatin1String(format))
      .toLatin1();
}

}  // namespace orvex::desktop
