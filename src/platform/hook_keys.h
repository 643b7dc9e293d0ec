#pragma once
// Key combinations in the platform's own terms: modifier bits and an XKB
// keysym (the key names X11 and Wayland keyboards share). The hot key table
// above translates its slots into these for the hook library.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvex::platform {

enum KeyModifier : std::uint8_t {
  ModifierCtrl = 1,
  ModifierShift = 2,
  ModifierAlt = 4,
};

struct HookKey {
  std::string_view name;   // shown when another program holds the combination
  std::uint8_t modifiers;  // KeyModifier bits
  std::uint32_t keySym;
};

// The notice for a combination another program holds.
inline std::string HotKeyTakenText(std::string_view name) {
  return "The hot key " + std::string(name) + " is already taken by another program and will not work in Orvex 2000.";
}

// The notice for a key the desktop binds to `orvex --hotkey N` (slot N)
// while that hot key is not in use: the command's own error goes where
// nobody reads it.
inline std::string HotKeyNotInUseText(int slot, std::string_view name) {
  const std::string n(name);
  return "Hot key " + std::to_string(slot) + " (" + n + ") is not in use, so the desktop's key bound to it does "
         "nothing.  Set it up under Configure, Keyboard Shortcuts: choose " + n + ", then Modify.";
}

}  // namespace orvex::platform
