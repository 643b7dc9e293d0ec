#pragma once
// A field that the accessibility bus does not show (Chromium and the programs
// built on it, unless started for assistive technologies), read the way a
// user would take its text: Shift+Home selects from the caret to the start
// of its line, the program offers the selection as the primary selection,
// and Right puts the caret back at the selection's end before anything is
// typed. Only for toolkits where those keys mean that: the caller decides.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/control_text.h"
#include "platform/keyboard.h"

namespace orvex::platform {

class X11Focus;

class SelectionRead {
 public:
  explicit SelectionRead(KeySender& keys) : keys_(keys) {}

  // Advances whenever a program takes the primary selection or changes it.
  std::function<unsigned()> changes;
  // Takes in every selection announcement already sent, so that one made
  // before the keys (a selection the user or a test set a moment earlier)
  // is not counted as the keys' own. Unset: nothing to take in.
  std::function<void()> settle;
  // The primary selection's text (Latin-1) when the program owning `window`
  // holds it; nullopt otherwise.
  std::function<std::optional<std::string>(WindowId window)> text;

  // The text from the caret to the start of its line in the field that has
  // the focus in `window`'s program, the caret back where it was. nullopt
  // when nothing was selected within the bound (the caret at the start of
  // the line, an empty field) or the selection could not be read.
  std::optional<ControlText> read(WindowId window);
  // Puts the caret at the end of a selection that stands in for the field,
  // so that what is typed goes after it rather than over it.
  void collapse(WindowId window);

  // Where selections can be announced out of the order they were made (a
  // Wayland program's offers reach us late, and one made before the keys,
  // say by a field tabbed into, may come after theirs): a selection counts
  // as the keys' own only when Shift+Right, pressed after it, brings its
  // echo (the same text but its first character), and Shift+Left back; a
  // stale offer has no such echo.
  bool confirmByEcho = false;

  // How long the program gets to offer the selection after the keys. The
  // read ends as soon as it does (5 ms on an idle machine); a browser busy
  // on a loaded machine took over 250 ms, and only a field with nothing
  // before the caret waits the whole time.
  int waitMs = 1000;

 private:
  std::optional<std::string> firstOffer(WindowId window, unsigned before);
  std::optional<std::string> echoedOffer(WindowId window, unsigned before);

  KeySender& keys_;
};

// Of the texts offered since the keys, the one whose echo (the same text
// without its first character) was offered too; nullopt when none was.
std::optional<std::string> EchoedSelection(const std::vector<std::string>& offered);

// The X11 primary selection (PRIMARY) through the GUI's own X connection:
// its text when the program owning `window` holds it (the same client, or
// another connection of the same process), since a selection made earlier
// in some other program says nothing about the calling field. focus tells a
// window's process; may be null.
std::optional<std::string> X11PrimaryText(WindowId window, X11Focus* focus);
// Wires `read` to PRIMARY on the GUI's X connection.
void UseX11Primary(SelectionRead& read, X11Focus* focus);

}  // namespace orvex::platform
