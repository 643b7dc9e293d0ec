#pragma once
// Looks at the X server's keyboard from a connection of its own (Xlib stays
// out of the tests' own files: its macros clash with our names).
namespace orvex::desktop {

// The keycode that types the keysym now; 0 when none does.
int keycodeOf(unsigned long keysym);
// Whether no key at all is down.
bool everyKeyUp();

}  // namespace orvex::desktop
