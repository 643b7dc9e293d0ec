#include "platform/wayland/wayland_focus.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "base/press_log.h"

namespace orvex::platform {
namespace {

// How long a window asked for the focus gets to receive it before it is
// mapped afresh.
constexpr int ActivationWaitMs = 200;

bool WaitActive(QWindow* w, int ms) {
  QDeadlineTimer deadline(ms);
  while (!w->isActive() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(deadline.remainingTime()));
  return w->isActive();
}

}  // namespace

WindowId WaylandFocus::focusedWindow() {
  QWindow* w = QGuiApplication::focusWindow();
  return w ? static_cast<WindowId>(w->winId()) : 0;
}

bool WaylandFocus::forceForeground(WindowId window, bool giveFocus) {
  if (window == 0) return false;
  for (QWindow* w : QGuiApplication::allWindows()) {
    if (static_cast<WindowId>(w->winId()) != window || !w->isVisible()) continue;
    w->raise();
    if (!giveFocus) return true;
    const bool wasActive = w->isActive();
    w->requestActivate();
    if (WaitActive(w, ActivationWaitMs)) {
      if (PressLogOn()) PressLog(wasActive ? "focus: asked, already active by the toolkit's account" : "focus: asked, given");
      return true;
    }
    PressLog("focus: asked, not given within the wait: mapped afresh");
    // Many compositors give the focus only to a window that maps, not to one
    // that asks: the main window is mapped afresh (never a dialog, whose
    // modal loop hiding would end).
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->windowHandle() != w || qobject_cast<QDialog*>(top) || QApplication::activeModalWidget()) continue;
      top->hide();
      top->show();
      WaitActive(w, ActivationWaitMs);
    }
    return true;
  }
  return false;
}

}  // namespace orvex::platform
