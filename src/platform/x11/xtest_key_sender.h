#pragma once
// Key strokes through the XTEST extension, on a connection of its own. Each
// character is looked up in the current XKB keymap (every level of the active
// group, then the other groups); one the layout cannot type at all is bound to
// a spare keycode for the time of the typing.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/keyboard.h"
#include "platform/x11/x_display.h"

namespace orvex::platform {

class XTestKeySender : public KeySender {
 public:
  // enabled false: no connection, every call fails (no X11 session).
  explicit XTestKeySender(const char* displayName = nullptr, bool enabled = true);
  ~XTestKeySender() override;

  bool available() const { return ok_; }

  bool capsLockOn() override;
  // Whether the current layout group has a key for every one of keysyms
  // (without a spare keycode of ours); the keymap is read once.
  bool onLayout(const std::vector<std::uint32_t>& keysyms);
  TypeOutcome typeKeys(std::string_view keys, bool capsLockWasOn, WindowId target) override;
  TypeOutcome extendSelection(SelectionStep step, WindowId target) override;

  // Runs after every key (the GUI lets its windows repaint there).
  std::function<void()> afterKey;
  // Run around a key that may run a command (MayRunACommand) when more keys
  // follow: before it (the calling program's state can be noted there) and
  // once it is with the X server (waits until the program, typeKeys's
  // target, has acted on it).
  std::function<void(WindowId target)> beforeCommandKey;
  std::function<void(WindowId target)> afterCommandKey;
  // Waits while other programs take in a keymap change; the default sleeps.
  std::function<void(int ms)> wait;
  // How long other programs get to see a changed keymap.
  int keymapSettleMs = 50;
  // Runs a step later (the GUI's timer). Where it is set, the spare keycodes
  // lent to characters stay theirs until lentKeysHoldMs after the last
  // typing: a program that takes its keys in late reads the keymap as it is
  // then, and would find the character's key already given back.
  std::function<void(int ms, std::function<void()> step)> later;
  int lentKeysHoldMs = 3000;
  // Gives every lent keycode back now.
  void giveBackLentKeys();
  // How long typing waits for keys the user holds down to be let go.
  int keysHeldTimeoutMs = 5000;

 private:
  // How a keysym is typed with the current keymap.
  struct Stroke {
    unsigned char code = 0;      // keycode
    unsigned int modifiers = 0;  // real modifier mask to hold
    int group = -1;              // group to lock for it; -1: the current one
  };
  bool lookup(unsigned long keysym, Stroke& out);

  struct Impl;
  std::vector<unsigned char> lent_;  // spare keycodes bound to characters now
  unsigned lentGeneration_ = 0;      // a later give-back is for this typing only
  DisplayPtr display_;
  std::unique_ptr<Impl> impl_;
  bool ok_ = false;
};

}  // namespace orvex::platform
