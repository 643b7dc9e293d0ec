/*
 * Holds the fixed table of hot key slots, each with a display name, modifier bits, a Windows
 * virtual key code and an X keysym. From that table it derives the array of names at compile time,
 * and at run time the hook library's key descriptions and the in-use bytes. The slot index is the
 * shared key: position i in every array here and in the settings' HotKeyInUse refers to the same
 * combination. Reordering the table therefore changes which combination each settings index means.
 * ApplyHotKeys is the one place where settings and the hook library meet.
 */
#include "paste/hotkey_table.h"

namespace orvex {

// In the order the hook library recognises the combinations.
constexpr std::array<THotKeyCombination, HotKeySlotCount> HotKeyCombinations{{
    {"Ctrl+Shift+A", HotKeyCtrl | HotKeyShift, 0x41, 0x61},
    {"Ctrl+Shift+B", HotKeyCtrl | HotKeyShift, 0x42, 0x62},
    {"Ctrl+Shift+C", HotKeyCtrl | HotKeyShift, 0x43, 0x63},
    {"Ctrl+Shift+D", HotKeyCtrl | HotKeyShift, 0x44, 0x64},
    {"Ctrl+Shift+E", HotKeyCtrl | HotKeyShift, 0x45, 0x65},
    {"Ctrl+Shift+F", HotKeyCtrl | HotKeyShift, 0x46, 0x66},
    {"Ctrl+Shift+G", HotKeyCtrl | HotKeyShift, 0x47, 0x67},
    {"Ctrl+Shift+H", HotKeyCtrl | HotKeyShift, 0x48, 0x68},
    {"Ctrl+Shift+I", HotKeyCtrl | HotKeyShift, 0x49, 0x69},
    {"Ctrl+Shift+J", HotKeyCtrl | HotKeyShift, 0x4A, 0x6a},
    {"Ctrl+Shift+K", HotKeyCtrl | HotKeyShift, 0x4B, 0x6b},
    {"Ctrl+Shift+L", HotKeyCtrl | HotKeyShift, 0x4C, 0x6c},
    {"Ctrl+Shift+M", HotKeyCtrl | HotKeyShift, 0x4D, 0x6d},
    {"Ctrl+Shift+N", HotKeyCtrl | HotKeyShift, 0x4E, 0x6e},
    {"Ctrl+Shift+O", HotKeyCtrl | HotKeyShift, 0x4F, 0x6f},
    {"Ctrl+Shift+P", HotKeyCtrl | HotKeyShift, 0x50, 0x70},
    {"Ctrl+Shift+Q", HotKeyCtrl | HotKeyShift, 0x51, 0x71},
    {"Ctrl+Shift+R", HotKeyCtrl | HotKeyShift, 0x52, 0x72},
    {"Ctrl+Shift+S", HotKeyCtrl | HotKeyShift, 0x53, 0x73},
    {"Ctrl+Shift+T", HotKeyCtrl | HotKeyShift, 0x54, 0x74},
    {"Ctrl+Shift+U", HotKeyCtrl | HotKeyShift, 0x55, 0x75},
    {"Ctrl+Shift+V", HotKeyCtrl | HotKeyShift, 0x56, 0x76},
    {"Ctrl+Shift+W", HotKeyCtrl | HotKeyShift, 0x57, 0x77},
    {"Ctrl+Shift+X", HotKeyCtrl | HotKeyShift, 0x58, 0x78},
    {"Ctrl+Shift+Y", HotKeyCtrl | HotKeyShift, 0x59, 0x79},
    {"Ctrl+Shift+Z", HotKeyCtrl | HotKeyShift, 0x5A, 0x7a},
    {"Ctrl+Alt+A", HotKeyCtrl | HotKeyAlt, 0x41, 0x61},
    {"Ctrl+Alt+B", HotKeyCtrl | HotKeyAlt, 0x42, 0x62},
    {"Ctrl+Alt+C", HotKeyCtrl | HotKeyAlt, 0x43, 0x63},
    {"Ctrl+Alt+D", HotKeyCtrl | HotKeyAlt, 0x44, 0x64},
    {"Ctrl+Alt+E", HotKeyCtrl | HotKeyAlt, 0x45, 0x65},
    {"Ctrl+Alt+F", HotKeyCtrl | HotKeyAlt, 0x46, 0x66},
    {"Ctrl+Alt+G", HotKeyCtrl | HotKeyAlt, 0x47, 0x67},
    {"Ctrl+Alt+H", HotKeyCtrl | HotKeyAlt, 0x48, 0x68},
    {"Ctrl+Alt+I", HotKeyCtrl | HotKeyAlt, 0x49, 0x69},
    {"Ctrl+Alt+J", HotKeyCtrl | HotKeyAlt, 0x4A, 0x6a},
    {"Ctrl+Alt+K", HotKeyCtrl | HotKeyAlt, 0x4B, 0x6b},
    {"Ctrl+Alt+L", HotKeyCtrl | HotKeyAlt, 0x4C, 0x6c},
    {"Ctrl+Alt+M", HotKeyCtrl | HotKeyAlt, 0x4D, 0x6d},
    {"Ctrl+Alt+N", HotKeyCtrl | HotKeyAlt, 0x4E, 0x6e},
    {"Ctrl+Alt+O", HotKeyCtrl | HotKeyAlt, 0x4F, 0x6f},
    {"Ctrl+Alt+P", HotKeyCtrl | HotKeyAlt, 0x50, 0x70},
    {"Ctrl+Alt+Q", HotKeyCtrl | HotKeyAlt, 0x51, 0x71},
    {"Ctrl+Alt+R", HotKeyCtrl | HotKeyAlt, 0x52, 0x72},
    {"Ctrl+Alt+S", HotKeyCtrl | HotKeyAlt, 0x53, 0x73},
    {"Ctrl+Alt+T", HotKeyCtrl | HotKeyAlt, 0x54, 0x74},
    {"Ctrl+Alt+U", HotKeyCtrl | HotKeyAlt, 0x55, 0x75},
    {"Ctrl+Alt+V", HotKeyCtrl | HotKeyAlt, 0x56, 0x76},
    {"Ctrl+Alt+W", HotKeyCtrl | HotKeyAlt, 0x57, 0x77},
    {"Ctrl+Alt+X", HotKeyCtrl | HotKeyAlt, 0x58, 0x78},
    {"Ctrl+Alt+Y", HotKeyCtrl | HotKeyAlt, 0x59, 0x79},
    {"Ctrl+Alt+Z", HotKeyCtrl | HotKeyAlt, 0x5A, 0x7a},
    {"Alt+Shift+A", HotKeyAlt | HotKeyShift, 0x41, 0x61},
    {"Alt+Shift+B", HotKeyAlt | HotKeyShift, 0x42, 0x62},
    {"Alt+Shift+C", HotKeyAlt | HotKeyShift, 0x43, 0x63},
    {"Alt+Shift+D", HotKeyAlt | HotKeyShift, 0x44, 0x64},
    {"Alt+Shift+E", HotKeyAlt | HotKeyShift, 0x45, 0x65},
    {"Alt+Shift+F", HotKeyAlt | HotKeyShift, 0x46, 0x66},
    {"Alt+Shift+G", HotKeyAlt | HotKeyShift, 0x47, 0x67},
    {"Alt+Shift+H", HotKeyAlt | HotKeyShift, 0x48, 0x68},
    {"Alt+Shift+I", HotKeyAlt | HotKeyShift, 0x49, 0x69},
    {"Alt+Shift+J", HotKeyAlt | HotKeyShift, 0x4A, 0x6a},
    {"Alt+Shift+K", HotKeyAlt | HotKeyShift, 0x4B, 0x6b},
    {"Alt+Shift+L", HotKeyAlt | HotKeyShift, 0x4C, 0x6c},
    {"Alt+Shift+M", HotKeyAlt | HotKeyShift, 0x4D, 0x6d},
    {"Alt+Shift+N", HotKeyAlt | HotKeyShift, 0x4E, 0x6e},
    {"Alt+Shift+O", HotKeyAlt | HotKeyShift, 0x4F, 0x6f},
    {"Alt+Shift+P", HotKeyAlt | HotKeyShift, 0x50, 0x70},
    {"Alt+Shift+Q", HotKeyAlt | HotKeyShift, 0x51, 0x71},
    {"Alt+Shift+R", HotKeyAlt | HotKeyShift, 0x52, 0x72},
    {"Alt+Shift+S", HotKeyAlt | HotKeyShift, 0x53, 0x73},
    {"Alt+Shift+T", HotKeyAlt | HotKeyShift, 0x54, 0x74},
    {"Alt+Shift+U", HotKeyAlt | HotKeyShift, 0x55, 0x75},
    {"Alt+Shift+V", HotKeyAlt | HotKeyShift, 0x56, 0x76},
    {"Alt+Shift+W", HotKeyAlt | HotKeyShift, 0x57, 0x77},
    {"Alt+Shift+X", HotKeyAlt | HotKeyShift, 0x58, 0x78},
    {"Alt+Shift+Y", HotKeyAlt | HotKeyShift, 0x59, 0x79},
    {"Alt+Shift+Z", HotKeyAlt | HotKeyShift, 0x5A, 0x7a},
    {"Numeric Keypad /", 0, 0x6F, 0xffaf},
    {"Numeric Keypad *", 0, 0x6A, 0xffaa},
    {"Numeric Keypad -", 0, 0x6D, 0xffad},
    {"Numeric Keypad +", 0, 0x6B, 0xffab},
}};

namespace {
// Copies each slot's Name into a plain array of views, keeping the slot order. Being constexpr, it
// can run at compile time, which is what lets HotKeyNames be constant-initialised.
constexpr std::array<std::string_view, HotKeySlotCount> NamesOf(
    const std::array<THotKeyCombination, HotKeySlotCount>& combinations) {
  // Value-initialised so the array is a valid constant before the loop fills every slot.
  std::array<std::string_view, HotKeySlotCount> names{};
  // The views point at the string literals in HotKeyCombinations, which live for the whole
  // program, so the names never dangle.
  for (int i = 0; i < HotKeySlotCount; ++i) names[i] = combinations[i].Name;
  return names;
}
}  // namespace

// Constant-initialised, so other files may use the names during their own start-up.
constexpr std::array<std::string_view, HotKeySlotCount> HotKeyNames = NamesOf(HotKeyCombinations);

// Translates each slot into the hook library's description: the name, the library's own modifier
// bits and the X keysym; the Windows virtual key code is not used here.
std::array<platform::HookKey, HotKeySlotCount> HookKeysOfSlots() {
  std::array<platform::HookKey, HotKeySlotCount> keys{};
  for (int i = 0; i < HotKeySlotCount; ++i) {
    const THotKeyCombination& c = HotKeyCombinations[i];
    // The table's HotKeyModifier bits are mapped one by one rather than copied, because the two
    // sets of bit values need not coincide. For example, slot 28 ("Ctrl+Alt+C") carries
    // HotKeyCtrl|HotKeyAlt and becomes ModifierCtrl|ModifierAlt. The four keypad slots carry 0 and
    // keep mods at 0.
    std::uint8_t mods = 0;
    if (c.Modifiers & HotKeyCtrl) mods |= platform::ModifierCtrl;
    if (c.Modifiers & HotKeyShift) mods |= platform::ModifierShift;
    if (c.Modifiers & HotKeyAlt) mods |= platform::ModifierAlt;
    keys[i] = {c.Name, mods, c.KeySym};
  }
  return keys;
}

// Turns each slot's in-use setting into exactly 1 or 0, the byte form the hook library takes. Slot
// i of the result answers for slot i of HotKeyCombinations.
std::array<std::uint8_t, HotKeySlotCount> HotKeysInUse(const TSettings& settings) {
  std::array<std::uint8_t, HotKeySlotCount> bytes{};
  for (int i = 0; i < HotKeySlotCount; ++i) bytes[i] = settings.HotKeyInUse[i] ? 1 : 0;
  return bytes;
}

// The names handed over come from the settings' HotKeyName, not from HotKeyNames. The names go
// first, then the in-use bytes.
void ApplyHotKeys(platform::HookLibrary& hooks, const TSettings& settings) {
  hooks.nameKeys(settings.HotKeyName);
  hooks.setKeys(HotKeysInUse(settings));
}

}  // namespace orvex
