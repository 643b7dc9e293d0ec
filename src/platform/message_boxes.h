#pragma once
// Modal message boxes.
#include <string>

namespace orvex::platform {

enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// Who owns a box. MainWindow: modal to the main window. ActiveDialog: modal to
// the dialog that is open (the main window when none is). None: a box of its
// own, raised above other programs, for notices shown while another program
// has the foreground (the hot key path).
enum class BoxOwner { MainWindow, ActiveDialog, None };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows the box and waits for the answer. Closing a Yes/No box without
  // choosing answers No; an Ok box always answers Ok.
  virtual BoxAnswer show(const std::string& text, const std::string& caption,
                         BoxButtons buttons, BoxOwner owner) = 0;
  // Closes the open Ok boxes that show exactly `text`, as their OK button
  // would (a notice that stopped being true).
  virtual void dismiss(const std::string& text) { (void)text; }
};

}  // namespace orvex::platform
