#pragma once
// Key strokes through the compositor's virtual keyboard protocol
// (zwp_virtual_keyboard_manager_v1, wlroots-based compositors). Before each
// typing it uploads a keymap of its own that holds exactly the characters to
// type, one per key and without modifiers, so no character depends on the
// user's layout; the keys go to whatever has the keyboard focus.
//
// The virtual keyboard has its own modifier state: the user's Caps Lock (and
// any modifier still held on the real keyboard) does not change what it
// types, and is not touched, so it stays as the user left it.
#include <functional>
#include <string>

#include "platform/keyboard.h"

struct zwp_virtual_keyboard_v1;

namespace orvex::platform {

class WaylandConnection;

class VirtualKeyboardSender : public KeySender {
 public:
  explicit VirtualKeyboardSender(WaylandConnection& connection);
  ~VirtualKeyboardSender() override;

  bool available() const { return keyboard_ != nullptr; }

  // The virtual keyboard's own Caps Lock: always off.
  bool capsLockOn() override { return false; }
  // target: our window that had the focus at the hot key press, 0 when
  // another program had it. A Wayland client sees no other program's
  // windows, so the check before each key is whether the focus is still
  // where it was as far as our own windows tell: typing stops when one of
  // ours took the focus from the calling program, or when the one we typed
  // into lost it.
  TypeOutcome typeKeys(std::string_view keys, bool capsLockWasOn, WindowId target) override;
  TypeOutcome extendSelection(SelectionStep step, WindowId target) override;

  // Runs after every key (the GUI lets its windows repaint there).
  std::function<void()> afterKey;
  // Our window that has the keyboard focus now; 0 when none of ours has it.
  std::function<WindowId()> ownFocus;
  // Whether the program that had the keyboard at the press still has it, as
  // far as the desktop tells (another program's window activated, or its
  // own deactivated, says no); unset: not known.
  std::function<bool()> focusKept;
  // Waits, the program's windows running, until the condition holds or
  // the time (ms) is up; whether it holds. Unset: no wait.
  std::function<bool(const std::function<bool()>&, int)> waitFor;

 private:
  bool upload(const std::string& keymap);

  WaylandConnection& connection_;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
};

}  // namespace orvex::platform
