// What goes to the desktop portals: the keysyms for a keystroke sequence, and
// the shortcut ids and triggers for the hot key slots.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "paste/hotkey_table.h"
#include "platform/keyboard.h"
#include "platform/portal/global_shortcut_hooks.h"
#include "platform/portal/portal_keys.h"

namespace orvex::platform {

// Found by the test framework beside the type, to show events readably.
void PrintTo(const PortalKeyEvent& e, std::ostream* os) { *os << std::hex << "0x" << e.keysym << (e.down ? " down" : " up"); }

namespace {

// Taps of these keysyms, in order.
std::vector<PortalKeyEvent> Taps(std::initializer_list<std::uint32_t> syms) {
  std::vector<PortalKeyEvent> out;
  for (std::uint32_t s : syms) {
    out.push_back({s, true});
    out.push_back({s, false});
  }
  return out;
}

// Concatenates runs of events, so a held key's down and up can wrap a run of taps, as in the back
// tab case.
std::vector<PortalKeyEvent> Joined(std::vector<std::vector<PortalKeyEvent>> parts) {
  std::vector<PortalKeyEvent> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct KeysCase {
  const char* name;
  std::string keys;
  bool capsLock;
  std::vector<PortalKeyEvent> events;
};

TEST(PortalKeyEvents, KeysymsForEveryKindOfByte) {
  // The escape byte ahead of the back tab marker makes it an ordinary character, which is expected
  // to type as keysym 0xff rather than Shift+Tab.
  const std::string escapedBackTab = {static_cast<char>(KeyLiteralEscape), static_cast<char>(KeyMarkerBackTab)};
  // With capsLock set the text is wrapped in taps of 0xffe5, the Caps Lock toggle the case name
  // describes, because each letter's case already comes from its keysym. Bytes without a keysym
  // are dropped, and both \r and \n give the same key.
  const KeysCase cases[] = {
      {"case comes from the keysym", "Ab 1", false, Taps({'A', 'b', ' ', '1'})},
      {"Caps Lock off around the text and back on", "Ab", true, Taps({0xffe5, 'A', 'b', 0xffe5})},
      {"Latin-1 beyond the layout (\xFC escaped: it reads as a marker)", "Z\x10\xFCrich \xBD\xE9", false,
       Taps({'Z', 0xfc, 'r', 'i', 'c', 'h', ' ', 0xbd, 0xe9})},
      {"control characters", "\t\r\n\b", false, Taps({0xff09, 0xff0d, 0xff0d, 0xff08})},
      {"bytes that type nothing", "\x01\x7f\x85", false, {}},
      {"editing keys", "\xFC\xFB\xFD\xFE", false, Taps({0xff53, 0xff0d, 0xffff, 0xff51})},
      {"back tab holds Shift around Tab", "\xFF", false,
       Joined({{{0xffe1, true}}, Taps({0xff09}), {{0xffe1, false}}})},
      {"an escaped marker byte is the character", escapedBackTab, false, Taps({0xff})},
  };
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PortalKeyEvents(c.keys, c.capsLock), c.events);
  }
}

TEST(PortalShortcuts, TriggersAndIdsOfTheSlots) {
  // One hook key per slot, indexed by slot; PortalTrigger renders it as upper-case modifiers
  // joined by plus and then the lower-case key, or the keypad key's own name.
  const auto keys = HookKeysOfSlots();
  const std::pair<int, const char*> triggers[] = {
      {0, "CTRL+SHIFT+a"}, {25, "CTRL+SHIFT+z"}, {26, "CTRL+ALT+a"}, {77, "ALT+SHIFT+z"},
      {78, "KP_Divide"},   {81, "KP_Add"}};
  for (const auto& [slot, trigger] : triggers) EXPECT_EQ(PortalTrigger(keys[slot]), trigger) << slot;

  // SlotId and SlotOf must round-trip for the first, a middle and the last slot.
  for (int slot : {0, 25, 81}) EXPECT_EQ(GlobalShortcutHooks::SlotOf(GlobalShortcutHooks::SlotId(slot)), slot);
  // SlotOf answers -1 for an id out of range, signed, with a leading zero, with no or non-numeric
  // digits, or with another prefix.
  for (const char* id : {"slot-82", "slot--1", "slot-025", "slot-", "slot-2x", "other-3", ""})
    EXPECT_EQ(GlobalShortcutHooks::SlotOf(QString::fromLatin1(id)), -1) << id;
}

}  // namespace
}  // namespace orvex::platform
