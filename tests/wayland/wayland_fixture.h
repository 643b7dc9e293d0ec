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

// The program in the sway session, followed until its main window is in the
// compositor's tree.
class WaylandOrvex : public desktop::SessionOrvex {
 public:
  using desktop::SessionOrvex::start;
  bool start(const QByteArray& ini) { return SessionOrvex::start(ini, [] { return SwayWindow("Orvex 2000"); }); }
};

}  // namespace orvex::wayland
