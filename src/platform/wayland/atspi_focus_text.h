#pragma once
// The focused field of another program on a desktop that does not tell us
// which window has the focus (Wayland): the accessibility bus (AT-SPI)
// announces every focus change, and the object that took the focus last is
// the one read. Our own process is never asked over the bus; when one of our
// windows has the focus, its field is read directly.
#include <functional>
#include <memory>

#include "platform/control_text.h"

namespace orvex::platform {

class AtspiFocusText : public ControlTextReader {
 public:
  AtspiFocusText();
  ~AtspiFocusText() override;

  // window is not used: the focus events say where the focus is.
  std::optional<ControlText> read(WindowId window) override;

  // Whether the accessibility bus is connected and focus events come in.
  bool busAvailable() const;

  // Whether one of our windows has the focus; unset, Qt's focus window
  // decides.
  std::function<bool()> ownWindowFocused;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvex::platform
