#pragma once
// The keyboard focus on a Wayland desktop, where a program sees only its own
// windows: our windows can be asked for and brought forward (as far as the
// compositor lets them), another program's never.
#include <functional>

#include "platform/focus.h"

namespace orvex::platform {

class WaylandFocus : public FocusControl {
 public:
  // Our window that has the focus; 0 when another program has it.
  WindowId focusedWindow() override;
  // Only our own windows; false for any other.
  bool forceForeground(WindowId window, bool giveFocus) override;
  // Compositors focus a window that maps, whatever it asks for.
  bool showsWithoutFocus() override { return false; }

  // The compositor's word that another program has the keyboard focus, where
  // it can be asked (sway); empty elsewhere. The toolkit can still count our
  // window active after the compositor moved the focus away.
  std::function<bool()> focusElsewhere;
};

}  // namespace orvex::platform
