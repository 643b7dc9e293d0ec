#pragma once
// The focused control's text through the accessibility bus (AT-SPI); for a
// Chromium that shows nothing there, through the keyboard (SelectionRead);
// with the PRIMARY selection as the fallback when the calling program itself
// owns it.
// Focus changes are followed as they are announced, so that a read costs a few
// calls however large the window is.
// Every call is bounded by a timeout, and our own process is never asked over
// the bus (its answers would have to come from the thread that is waiting).
#include <memory>
#include <string>

#include "platform/control_text.h"

namespace orvex::platform {

class SelectionRead;
class X11Focus;

class AtspiControlText : public ControlTextReader {
 public:
  // focus: tells which process owns a window; may be null.
  explicit AtspiControlText(X11Focus* focus);
  ~AtspiControlText() override;

  std::optional<ControlText> read(WindowId window) override;
  std::string whyUnreadable() const override;
  bool noTextFieldFocused() const override;

  // Around a key that may run a command in the program owning window:
  // noteKeyTarget before it notes the active cell of the focused table (or
  // of the table below a focused pane) while no cell is edited;
  // awaitKeyHandled after it waits, within a bound, until that cell is no
  // longer the active one (a spreadsheet runs Tab only after the keys
  // already queued, which would overtake it). Neither waits for a field with
  // text, which takes the keys in order, nor where the bus shows no table.
  void noteKeyTarget(WindowId window);
  void awaitKeyHandled();

  // Whether the accessibility bus is connected (which happens in the
  // background, soon after construction).
  bool busAvailable() const;
  // Milliseconds allowed for one call on the bus.
  void setTimeout(int ms);
  // Whether PRIMARY may stand in when no control text is found (only when
  // the program owning the window holds the selection).
  bool usePrimarySelection = true;
  // Reads the field through the keyboard where the accessibility bus shows
  // a Chromium without its pages, and puts the caret after a selection that
  // stood in for the field; may be null.
  SelectionRead* selectionRead = nullptr;

  struct Impl;

 private:
  std::optional<ControlText> readNow(WindowId window);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvex::platform
