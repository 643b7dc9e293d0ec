#pragma once
// The focused field of another program on a desktop that does not tell us
// which window has the focus (Wayland): the accessibility bus (AT-SPI)
// announces every focus change, and the object that took the focus last is
// the one read. Our own process is never asked over the bus; when one of our
// windows has the focus, its field is read directly.
#include <functional>
#include <memory>
#include <string>

#include "platform/control_text.h"

namespace orvex::platform {

class SelectionRead;

class AtspiFocusText : public ControlTextReader {
 public:
  AtspiFocusText();
  ~AtspiFocusText() override;

  // The focus events say where the focus is; window (the focused window as
  // the session's focus control saw it) tells whether it is one of ours.
  // A field counts only in the window that is active, as the programs'
  // window activations tell; a field that takes the focus shortly after its
  // window is waited for.
  std::optional<ControlText> read(WindowId window) override;
  std::string whyUnreadable() const override;
  bool noTextFieldFocused() const override;

  // Marks a hot key press: focusKept tells afterwards whether the program
  // active then still is (no other program's window has been activated, and
  // its own window was not deactivated for good).
  void notePress();
  bool focusKept() const;

  // Whether the accessibility bus is connected and focus events come in.
  bool busAvailable() const;

  // Reads the field through the keyboard where the accessibility bus shows
  // a Chromium without its pages; may be null.
  SelectionRead* selectionRead = nullptr;
  // The process whose window has the keyboard by the compositor's account;
  // nullopt when it cannot tell. Keys are pressed to read a field only when
  // it names the Chromium found on the bus: a window that left the bus
  // unannounced (a terminal taking the keyboard) must never get them.
  std::function<std::optional<long>()> compositorFocus;

  struct Impl;

 private:
  std::optional<ControlText> readNow(WindowId window);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvex::platform
