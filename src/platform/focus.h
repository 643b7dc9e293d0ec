#pragma once
// Which window has the keyboard focus, and moving it.
#include "platform/types.h"

namespace orvex::platform {

class FocusControl {
 public:
  virtual ~FocusControl() = default;
  // The window that has the keyboard focus now, of any program; 0 when none.
  virtual WindowId focusedWindow() = 0;
  // Brings `window`'s top-level window to the foreground although another
  // program has it, and with giveFocus also puts the keyboard focus on
  // `window` itself (used to give the focus back to a saved window). Returns
  // false when the window no longer exists.
  virtual bool forceForeground(WindowId window, bool giveFocus) = 0;
  // Whether a window of ours can be shown again without taking the keyboard
  // focus from the program that has it (a compositor may focus every window
  // that maps).
  virtual bool showsWithoutFocus() { return true; }
  // Asks again for `window` to be put on the screen when it is meant to be
  // there but no window manager has taken it up (a window manager starting
  // at the same moment as the program can lose the first request). Returns
  // whether it asked.
  virtual bool mapAgain(WindowId) { return false; }
  // Whether the desktop is done with a window of ours that was hidden: a
  // window manager no longer manages it, and has moved the focus it had
  // elsewhere. Until then a focus given to another window may be undone.
  virtual bool released(WindowId window) {
    (void)window;
    return true;
  }
};

}  // namespace orvex::platform
