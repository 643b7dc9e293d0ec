#include "platform/wayland/wayland_focus.h"

#include <QGuiApplication>
#include <QWindow>

namespace orvex::platform {

WindowId WaylandFocus::focusedWindow() {
  QWindow* w = QGuiApplication::focusWindow();
  return w ? static_cast<WindowId>(w->winId()) : 0;
}

bool WaylandFocus::forceForeground(WindowId window, bool giveFocus) {
  if (window == 0) return false;
  for (QWindow* w : QGuiApplication::allWindows()) {
    if (static_cast<WindowId>(w->winId()) != window || !w->isVisible()) continue;
    w->raise();
    if (giveFocus) w->requestActivate();
    return true;
  }
  return false;
}

}  // namespace orvex::platform
