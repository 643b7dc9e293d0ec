/*
 * Checks the hot key model without any widgets. HotKeyListLines turns a TSettings into one display
 * line per slot, and HotKeyEditFromSettings copies one slot into a THotKeyEdit. UpdateHotKey
 * writes an edit back and RemoveHotKey resets a slot. Each test starts from a default TSettings
 * and sets a few slots by index.
 */
#include "paste/hotkey_dialog_model.h"

#include <gtest/gtest.h>

#include <string>

namespace orvex {
namespace {

TEST(HotKeyList, ShowsEverySlotWithItsNicknameOrNotInUse) {
  TSettings s;
  auto lines = HotKeyListLines(s);
  ASSERT_EQ(lines.size(), 82u);
  for (const auto& line : lines) EXPECT_TRUE(line.ends_with("  (Not in Use)")) << line;
  EXPECT_EQ(lines[0], "Ctrl+Shift+A  (Not in Use)");
  // The first 26 slots (0–25) are Ctrl+Shift letters and the Ctrl+Alt letters start at 26, so 28
  // is C; the Alt+Shift letters start at 52.
  EXPECT_EQ(lines[28], "Ctrl+Alt+C  (Not in Use)");
  EXPECT_EQ(lines[81], "Numeric Keypad +  (Not in Use)");

  s.HotKeyInUse[25] = true;
  s.HotKeyName[25] = "Address";
  s.HotKeyInUse[52] = true;  // in use with no nickname
  s.HotKeyName[3] = "stale";  // a name alone does not put the slot in use
  lines = HotKeyListLines(s);
  EXPECT_EQ(lines[25], "Ctrl+Shift+Z  (Address)");
  // A slot in use with an empty name shows empty parentheses rather than Not in Use.
  EXPECT_EQ(lines[52], "Alt+Shift+A  ()");
  EXPECT_EQ(lines[3], "Ctrl+Shift+D  (Not in Use)");
}

TEST(HotKeyEdit, UpdateStoresTheEditAndPutsTheSlotInUse) {
  TSettings s;
  s.ZipFormats = {"[CITY]"};
  THotKeyEdit edit = HotKeyEditFromSettings(s, 5);
  EXPECT_EQ(edit.NickName, "");
  EXPECT_EQ(edit.Source, 1);
  EXPECT_EQ(edit.Dest, 1);

  edit.Source = 2;
  edit.Dest = 3;
  edit.Format = "[ZIP]<TAB>typed";  // not one of ZipFormats
  UpdateHotKey(s, 5, edit);
  EXPECT_TRUE(s.HotKeyInUse[5]);  // even with an empty nickname
  EXPECT_EQ(s.HotKeyName[5], "");
  EXPECT_EQ(s.HotKeySource[5], 2);
  EXPECT_EQ(s.HotKeyDest[5], 3);
  EXPECT_EQ(s.HotKeyFormat[5], "[ZIP]<TAB>typed");
  // A typed format is kept in the slot only; UpdateHotKey does not add it to the shared format
  // list.
  EXPECT_EQ(s.ZipFormats, std::vector<std::string>{"[CITY]"});

  // No radio button checked stores 3; a 60-character name keeps 50.
  edit.Source = 0;
  // A Dest of 7, like the Source of 0, is stored as 3.
  edit.Dest = 7;
  edit.NickName = std::string(60, 'n');
  UpdateHotKey(s, 5, edit);
  EXPECT_EQ(s.HotKeySource[5], 3);
  EXPECT_EQ(s.HotKeyDest[5], 3);
  EXPECT_EQ(s.HotKeyName[5], std::string(50, 'n'));
}

TEST(HotKeyEdit, RemoveResetsTheSlotButKeepsItsFormat) {
  TSettings s;
  s.HotKeyInUse[81] = true;
  s.HotKeyName[81] = "Keypad";
  s.HotKeySource[81] = 3;
  s.HotKeyDest[81] = 2;
  s.HotKeyFormat[81] = "[CITY], [STATE]";
  RemoveHotKey(s, 81);
  EXPECT_FALSE(s.HotKeyInUse[81]);
  EXPECT_EQ(s.HotKeyName[81], "");
  EXPECT_EQ(s.HotKeySource[81], 1);
  EXPECT_EQ(s.HotKeyDest[81], 1);
  // The format is read back through HotKeyEditFromSettings, so an editor opened after Remove would
  // still show it.
  EXPECT_EQ(HotKeyEditFromSettings(s, 81).Format, "[CITY], [STATE]");
}

}  // namespace
}  // namespace orvex
