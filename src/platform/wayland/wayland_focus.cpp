#include "platform/wayland/wayland_focus.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "base/press_log.h"

namespace orvex::platform {
namespace {

// How long a window asked for the focus gets to receive it before it is
// mapped afresh.
constexpr int ActivationWaitMs = 200;

// How often a wait for the focus asks the compositor.
constexpr int CompositorPollMs = 20;

bool WaitActive(QWindow* w, int ms) {
  QDeadlineTimer deadline(ms);
  while (!w->isActive() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(deadline.remainingTime()));
  return w->isActive();
}

// Until the compositor no longer has the focus on another program.
bool WaitFocusBack(const std::function<bool()>& elsewhere, int ms) {
  QDeadlineTimer deadline(ms);
  while (elsewhere()) {
    if (deadline.hasExpired()) return false;
    QDeadlineTimer slice(std::min<qint64>(CompositorPollMs, deadline.remainingTime()));
    while (!slice.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(slice.remainingTime()));
  }
  return true;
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
    // The toolkit's account of an active window can be stale: the word that
    // the compositor moved the focus away comes a round trip later, and one
    // loaded sway run never saw it at all. The compositor decides.
    const bool stale = wasActive && focusElsewhere && focusElsewhere();
    if (stale) PressLog("focus: active by the toolkit's account, the compositor's focus on another program");
    w->requestActivate();
    if (stale ? WaitFocusBack(focusElsewhere, ActivationWaitMs) : WaitActive(w, ActivationWaitMs)) {
      if (PressLogOn())
        PressLog(wasActive && !stale ? "focus: asked, already active by the toolkit's account" : "focus: asked, given");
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
