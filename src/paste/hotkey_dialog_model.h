#pragma once
// The hot key list and hot key editor without their widgets: the lines of the
// list, and what the editor's Update and Remove store for a slot.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace orvex {

inline constexpr std::string_view NoHotKeySelectedError = "No hot key selected.  Please select one.";
inline constexpr std::string_view NoOutputFormatError =
    "A hot key needs an Output Format.  Please choose one from the list or type one.";
// The editor accepts nicknames this long; the settings file may hold up to 50.
inline constexpr std::size_t NickNameEditLength = 40;
inline constexpr std::size_t HotKeyNameCapacity = 50;

// One line per slot 0..81: "Ctrl+Alt+C  (Not in Use)" or "Ctrl+Shift+Z  (Nickname)".
std::vector<std::string> HotKeyListLines(const TSettings& settings);

// What the editor shows and gives back. A source or destination outside 1..3
// checks no radio button.
struct THotKeyEdit {
  std::string NickName;
  int Source = 1;  // 1 From Calling Program, 2 From Clipboard, 3 Key it In
  int Dest = 1;    // 1 Into Calling Program, 2 Into Clipboard, 3 Display Only
  std::string Format;
};

// A slot without a format starts on the first of the user's formats.
THotKeyEdit HotKeyEditFromSettings(const TSettings& settings, int slot);
// Update: puts the slot in use with the edit's values (the nickname cut to 50
// characters; a source or destination with no button checked stores 3).
void UpdateHotKey(TSettings& settings, int slot, const THotKeyEdit& edit);
// Remove: out of use, no nickname, source and destination 1; the format stays.
void RemoveHotKey(TSettings& settings, int slot);

}  // namespace orvex
