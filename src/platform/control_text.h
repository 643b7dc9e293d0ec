#pragma once
// Reading the text of the focused control of another program.
#include <optional>
#include <string>

#include "platform/types.h"

namespace orvex::platform {

struct ControlText {
  // The text, Latin-1; a huge one is cut to its first MaxRead characters.
  static constexpr int MaxRead = 65536;
  std::string text;
  int length = 0;    // its length as the control reports it, in characters
};

class ControlTextReader {
 public:
  virtual ~ControlTextReader() = default;
  // The text of the control that has the keyboard focus in the program owning
  // `window` (the window focused when the hot key was pressed). nullopt when
  // no text can be obtained at all; an empty control gives an empty text.
  virtual std::optional<ControlText> read(WindowId window) = 0;
  // After a read that gave nullopt: what the user can do so that the calling
  // program shows its field (a sentence naming the program and the step),
  // or empty.
  virtual std::string whyUnreadable() const { return {}; }
  // After a read that gave nullopt: whether the calling program shows its
  // window's contents but nothing that holds text has the focus there (a
  // click on a page outside its fields).
  virtual bool noTextFieldFocused() const { return false; }
};

}  // namespace orvex::platform
