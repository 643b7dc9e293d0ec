#pragma once
// Simulated key strokes into whatever program has the keyboard focus.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/types.h"

namespace orvex::platform {

// Bytes of a keystroke sequence that stand for keys rather than characters.
inline constexpr unsigned char KeyMarkerReturn = 251;
inline constexpr unsigned char KeyMarkerRight = 252;
inline constexpr unsigned char KeyMarkerDelete = 253;
inline constexpr unsigned char KeyMarkerLeft = 254;
inline constexpr unsigned char KeyMarkerBackTab = 255;  // Shift+Tab
// Escape: the byte after it is a character even when it reads as a marker.
inline constexpr unsigned char KeyLiteralEscape = 0x10;

// One key of a keystroke sequence: a key marker, or a character byte (an
// escaped marker byte is a character).
struct SequenceKey {
  unsigned char byte;
  bool marker;
};

// The key that starts at keys[i] (i < keys.size()); i moves past it.
inline SequenceKey NextSequenceKey(std::string_view keys, std::size_t& i) {
  const auto b = static_cast<unsigned char>(keys[i++]);
  if (b == KeyLiteralEscape && i < keys.size()) return {static_cast<unsigned char>(keys[i++]), false};
  return {b, b >= KeyMarkerReturn};
}

// Whether a program may take the key as a command rather than as text (a
// spreadsheet moves its cursor on Tab by a command it runs after the keys
// already queued): characters sent right behind it can overtake it.
inline bool MayRunACommand(SequenceKey k) {
  return k.marker ? k.byte != KeyMarkerDelete : k.byte == 9 || k.byte == 10 || k.byte == 13;
}

enum class SelectionStep { ToLineStart, Right, Left };

enum class TypeOutcome {
  Typed,       // every key was sent
  FocusMoved,  // the focus left the target window; typing stopped there
  KeysHeld,    // keys stayed held down past the time limit; typing stopped there
  NotOnLayout, // the desktop can type only what its layout has, and a character is not on it; nothing was sent
  Failed,      // no keyboard to type with (no display, no XTest)
};

class KeySender {
 public:
  virtual ~KeySender() = default;

  // Whether Caps Lock is on right now.
  virtual bool capsLockOn() = 0;

  // Types a keystroke sequence: bytes 251-255 are the key markers above
  // (KeyLiteralEscape before a byte makes it a plain character), byte
  // 9 is Tab, 8 Backspace, 13 and 10 Return; every other byte is a Latin-1
  // character, typed with whatever modifiers the keyboard layout needs for it
  // (all released afterwards). Caps Lock is switched off for the typing and
  // back on afterwards, also when typing stops early; capsLockWasOn is its
  // state at the hot key press, and the state at the moment of typing
  // decides, so that a Caps Lock changed in between does not invert the text.
  // target: the window that had the focus when the hot key was pressed; before
  // each key the focus is checked against it (0: no check).
  // No key is sent while the user holds any key down (a held Ctrl would turn
  // a character into a shortcut, a held digit would swallow the same digit):
  // typing waits for every key to be let go and goes on where it stopped, up
  // to a time limit (KeysHeld). Each run of keys between such waits ends with
  // every key it pressed released and Caps Lock as the user had it.
  virtual TypeOutcome typeKeys(std::string_view keys, bool capsLockWasOn, WindowId target) = 0;

  // Moves the moving end of the selection with Shift held, as a user selects
  // in most fields: to the start of the caret's line (Shift+Home), or one
  // character either way (Shift+Right, Shift+Left). typeKeys's checks apply
  // (the user's keys let go, the focus still in target). Failed where the
  // sender cannot press it.
  virtual TypeOutcome extendSelection(SelectionStep step, WindowId target) {
    (void)step;
    (void)target;
    return TypeOutcome::Failed;
  }
};

}  // namespace orvex::platform
