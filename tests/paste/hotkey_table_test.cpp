/*
 * Checks the fixed table of hot key slots: which modifier-and-key pair each slot holds, that its
 * name matches HotKeyNames, that no two slots share a combination, and that HotKeysInUse turns the
 * settings' per-slot flags into one byte per slot. The sampled slots show the layout: three runs
 * of 26 letters (Ctrl+Shift from 0, Ctrl+Alt from 26, Alt+Shift from 52), then four keypad keys
 * from 78 with no modifiers.
 */
#include "paste/hotkey_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvex {
namespace {

TEST(HotKeyTable, NamesAndKeysFollowSlotOrder) {
  struct Expect {
    int slot;
    std::string_view name;
    std::uint8_t modifiers;
    std::uint8_t vk;
    std::uint32_t keysym;
  };
  // Each run's first and last slot pin where it starts: slot 26 is Ctrl+Alt+A, so slot 28 is C,
  // two letters on.
  const Expect cases[] = {
      {0, "Ctrl+Shift+A", HotKeyCtrl | HotKeyShift, 'A', 0x61},
      {25, "Ctrl+Shift+Z", HotKeyCtrl | HotKeyShift, 'Z', 0x7a},
      {26, "Ctrl+Alt+A", HotKeyCtrl | HotKeyAlt, 'A', 0x61},
      {28, "Ctrl+Alt+C", HotKeyCtrl | HotKeyAlt, 'C', 0x63},
      {51, "Ctrl+Alt+Z", HotKeyCtrl | HotKeyAlt, 'Z', 0x7a},
      {52, "Alt+Shift+A", HotKeyAlt | HotKeyShift, 'A', 0x61},
      {77, "Alt+Shift+Z", HotKeyAlt | HotKeyShift, 'Z', 0x7a},
      {78, "Numeric Keypad /", 0, 0x6F, 0xffaf},
      {79, "Numeric Keypad *", 0, 0x6A, 0xffaa},
      {80, "Numeric Keypad -", 0, 0x6D, 0xffad},
      {81, "Numeric Keypad +", 0, 0x6B, 0xffab},
  };
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.slot);
    const THotKeyCombination& c = HotKeyCombinations[e.slot];
    EXPECT_EQ(c.Name, e.name);
    EXPECT_EQ(HotKeyNames[e.slot], e.name);
    EXPECT_EQ(c.Modifiers, e.modifiers);
    EXPECT_EQ(c.VirtualKey, e.vk);
    EXPECT_EQ(c.KeySym, e.keysym);
  }
}

TEST(HotKeyTable, EveryCombinationIsDistinctAndNamesFit) {
  std::set<std::pair<int, std::uint32_t>> seen;
  for (int slot = 0; slot < HotKeySlotCount; ++slot) {
    const THotKeyCombination& c = HotKeyCombinations[slot];
    EXPECT_LE(c.Name.size(), 16u) << slot;
    // Uniqueness is judged by modifiers and keysym, so two slots reaching one keysym under the
    // same modifiers fail here.
    EXPECT_TRUE(seen.insert({c.Modifiers, c.KeySym}).second) << slot;
    // For letter slots the name ends in the key itself and the keysym is its lower case, e.g. 'Z'
    // - 'A' + 'a' gives 0x7a.
    if (slot < 78) {  // the letter in the name is the key
      EXPECT_EQ(c.Name.back(), char(c.VirtualKey)) << slot;
      EXPECT_EQ(c.KeySym, std::uint32_t(c.VirtualKey - 'A' + 'a')) << slot;
    }
  }
}

TEST(HotKeyTable, InUseBytesMirrorTheFlags) {
  TSettings s;
  auto bytes = HotKeysInUse(s);
  // A default TSettings has no slot in use.
  for (std::uint8_t b : bytes) EXPECT_EQ(b, 0);

  s.HotKeyInUse[0] = s.HotKeyInUse[25] = s.HotKeyInUse[81] = true;
  bytes = HotKeysInUse(s);
  for (int slot = 0; slot < HotKeySlotCount; ++slot)
    EXPECT_EQ(bytes[slot], (slot == 0 || slot == 25 || slot == 81) ? 1 : 0) << slot;
}

}  // namespace
}  // namespace orvex
