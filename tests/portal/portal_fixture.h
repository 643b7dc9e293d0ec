#pragma once
// The portal service of the tests (orvex_fake_portal) on the private session
// bus of run_desktop.sh, and the real program using it: the service types into
// the private X server, so a real field receives the keys.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <utility>

#include "desktop_hotkeys/orvex_fixture.h"

namespace orvex::portal {

using desktop::waitUntil;

// One run of the portal service, with the environment it is given; its calls
// are read back from its log.
class FakePortal {
 public:
  explicit FakePortal(const QDir& dir, QList<std::pair<QString, QString>> env = {})
      : log_(dir.filePath("portal.log")), env_(std::move(env)) {}
  ~FakePortal() { stop(); }

  // Starts the service and waits until it owns the portal's bus name.
  bool start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FAKE_PORTAL_LOG", log_);
    for (const auto& [name, value] : env_) env.insert(name, value);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setReadChannel(QProcess::StandardOutput);
    process_.start(QStringLiteral(ORVEX_FAKE_PORTAL_EXE), {});
    return process_.waitForStarted(10000) &&
           waitUntil([this] { return process_.canReadLine() && process_.readLine() == "ready\n"; }, 20000);
  }
  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }

  QString logFile() const { return log_; }

  // Every call so far, one line each (all runs that shared the log).
  QStringList calls() const {
    QFile f(log_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  int count(const QString& line) const { return static_cast<int>(calls().count(line)); }
  // The first logged call that starts with prefix; empty if none.
  QString first(const QString& prefix) const {
    for (const QString& c : calls())
      if (c.startsWith(prefix)) return c;
    return {};
  }

  // A press and release of the shortcut, as the desktop reports it to the
  // sessions that bound it; the error message if it could not.
  QString activate(const QString& id) const { return control("Activate", {id}); }
  // The same, with the keys let go only ms after the press.
  QString hold(const QString& id, uint ms) const { return control("Hold", {id, QVariant::fromValue(ms)}); }
  // The user takes the keyboard back in the desktop's settings.
  QString revoke() const { return control("Revoke", {}); }
  // The same, but the program is not told (the Closed signal is still on its way).
  QString revokeQuietly() const { return control("RevokeQuietly", {}); }
  // Keys are taken and answered ms late from now on (0: at once again).
  QString stall(uint ms) const { return control("Stall", {QVariant::fromValue(ms)}); }

 private:
  QString control(const QString& method, const QVariantList& args) const {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop",
                                                       "/org/freedesktop/portal/desktop", "org.orvex.FakePortal",
                                                       method);
    call.setArguments(args);
    QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
    return reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorMessage();
  }

  QString log_;
  QList<std::pair<QString, QString>> env_;
  QProcess process_;
};

// The program on the one-place data set, told to use the portals, with a home
// and state folder of its own (where it keeps the portal's restore token).
class PortalOrvex : public desktop::OrvexProgram {
 public:
  PortalOrvex() {
    QDir(home_.path()).mkpath("state");
    qputenv("ORVEX_SESSION", "portal");
    qputenv("HOME", home_.path().toLocal8Bit());
    qputenv("XDG_STATE_HOME", home_.filePath("state").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home_.filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", home_.filePath("data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home_.filePath("cache").toLocal8Bit());
  }
  QString tokenFile() const { return home_.filePath("state/orvex/remote-desktop-token"); }

  // `orvex ARGS` as a desktop's key binding runs it: exit status and error output.
  int command(const QStringList& args, QString* err = nullptr) const { return desktop::OrvexCommand(args, err); }

 private:
  QTemporaryDir home_;
};

}  // namespace orvex::portal
