#pragma once
// Keyboard focus and the foreground window on X11: the window manager is
// asked through _NET_ACTIVE_WINDOW where there is one; the focus itself is
// set with XSetInputFocus, since without a window manager nothing else would
// give it back.
#include "platform/focus.h"
#include "platform/x11/x_display.h"

namespace orvex::platform {

class X11Focus : public FocusControl {
 public:
  explicit X11Focus(const char* displayName = nullptr, bool enabled = true);
  bool available() const { return display_ != nullptr; }

  WindowId focusedWindow() override;
  bool forceForeground(WindowId window, bool giveFocus) override;
  // Unmapped, and its WM_STATE (the window manager's mark) gone or withdrawn.
  bool released(WindowId window) override;
  bool mapAgain(WindowId window) override;

  // The _NET_WM_PID of the top-level window holding `window`; 0 when unknown.
  long processOf(WindowId window);

 private:
  unsigned long topLevelOf(unsigned long window);
  DisplayPtr display_;
};

}  // namespace orvex::platform
