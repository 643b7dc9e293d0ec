#pragma once
// The 82 fixed hot key combinations, numbered 0..81, with their display names
// and the key each stands for, and the in-use bytes handed to the hook library.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/hook.h"
#include "platform/hook_keys.h"
#include "settings/settings.h"

namespace orvex {

enum HotKeyModifier : std::uint8_t {
  HotKeyCtrl = 1,
  HotKeyShift = 2,
  HotKeyAlt = 4,
};

struct THotKeyCombination {
  std::string_view Name;   // as shown in the hot key list, at most 16 characters
  std::uint8_t Modifiers;  // HotKeyModifier bits; 0 for the keypad keys
  std::uint8_t VirtualKey; // Windows virtual key code ('A'..'Z', VK_DIVIDE, ...)
  std::uint32_t KeySym;    // X keysym of the key (XK_a..XK_z, XK_KP_Divide, ...)
};

// Slots 0-25 Ctrl+Shift+A..Z, 26-51 Ctrl+Alt+A..Z, 52-77 Alt+Shift+A..Z,
// 78-81 the keypad's / * - +.
extern const std::array<THotKeyCombination, HotKeySlotCount> HotKeyCombinations;
extern const std::array<std::string_view, HotKeySlotCount> HotKeyNames;

// The slots' combinations in the hook library's terms, slot by slot.
std::array<platform::HookKey, HotKeySlotCount> HookKeysOfSlots();

// Byte i is 1 when slot i is in use and 0 otherwise.
std::array<std::uint8_t, HotKeySlotCount> HotKeysInUse(const TSettings& settings);

// Hands the hook library the slots in use and their names.
void ApplyHotKeys(platform::HookLibrary& hooks, const TSettings& settings);

}  // namespace orvex
