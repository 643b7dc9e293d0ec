/*
 * Each call opens its own display connection to ask the X server about keycodes or pressed keys.
 */
#include "desktop/x11_probe.h"

#include <X11/Xlib.h>

#include "platform/x11/x_display.h"

namespace orvex::desktop {

int keycodeOf(unsigned long keysym) {
  platform::DisplayPtr d = platform::openDisplay();
  return d ? XKeysymToKeycode(d.get(), keysym) : 0;
}

bool everyKeyUp() {
  platform::DisplayPtr d = platform::openDisplay();
  // One bit per keycode, 256 in all; any set bit means some key is down.
  char keymap[32] = {};
  XQueryKeymap(d.get(), keymap);
  for (char k : keymap)
    if (k) return false;
  return true;
}

}  // namespace orvex::desktop
