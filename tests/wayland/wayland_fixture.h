#pragma once
// The real program, the two-field target and the compositor in a headless
// sway session (run_wayland.sh): the program and the target run as Wayland
// clients, keys come from wtype (a virtual keyboard), and sway runs
// `orvex --hotkey N` for the keys its config binds.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "desktop_hotkeys/orvex_fixture.h"

namespace orvex::wayland {

using desktop::HotKeySection;
using desktop::waitUntil;

// Whether a window titled `title` is in sway's tree; with focused, whether it
// has the focus too.
inline bool SwayWindow(const QString& title, bool focused = false) {
  auto out = desktop::output("swaymsg", {"-r", "-t", "get_tree"});
  if (!out) return false;
  std::function<bool(const QJsonObject&)> find = [&](const QJsonObject& node) {
    if (node.value("name").toString() == title && node.value("pid").toInt() > 0 &&
        (!focused || node.value("focused").toBool()))
      return true;
    for (const char* kids : {"nodes", "floating_nodes"})
      for (const QJsonValue& kid : node.value(kids).toArray())
        if (find(kid.toObject())) return true;
    return false;
  };
  return find(QJsonDocument::fromJson(out->toUtf8()).object());
}

// Keys through wtype: modifiers held, then one key symbol.
inline bool Keys(const QStringList& modifiers, const QString& key) {
  QStringList args;
  for (const QString& m : modifiers) args << "-M" << m;
  args << "-k" << key;
  return desktop::output("wtype", args).has_value();
}

// The program on the fixture data (Salt Lake City, UT 84101), started and
// followed until its main window is in the compositor's tree and the bus
// answers for it.
class WaylandOrvex {
 public:
  WaylandOrvex() {
    testing::WriteOnePlaceDataSet(path("").toStdString());
    const QString exe = path("orvex");
    ok_ = QFile::copy(QStringLiteral(ORVEX_EXE), exe) &&
          QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
  }
  ~WaylandOrvex() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  QString path(const QString& name) const { return dir_.filePath(name); }

  bool start(const QByteArray& ini) {
    QFile f(path("ORVEX.INI"));
    if (!ok_ || !f.open(QIODevice::WriteOnly) || f.write(ini) != ini.size()) return false;
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVEX_INI", path("ORVEX.INI"));
    // The program picks its platform from the session itself.
    env.remove("QT_QPA_PLATFORM");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(path("orvex"), {});
    if (!process_.waitForStarted(10000)) return false;
    return waitUntil([] { return SwayWindow("Orvex 2000"); }, 30000) &&
           waitUntil([this] { return command({"--show"}) == 0; }, 30000);
  }
  bool running() const { return process_.state() == QProcess::Running; }

  // `orvex ARGS` as a key binding runs it: exit status and error output.
  int command(const QStringList& args, QString* err = nullptr) const { return desktop::OrvexCommand(args, err); }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  bool ok_ = dir_.isValid();
};

}  // namespace orvex::wayland
