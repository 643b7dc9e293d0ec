#pragma once
// The process-wide settings record. Fields keep their declared order and
// widths; LoadSettings/SaveSettings map them to ORVEX.INI.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/name_caps.h"

namespace orvex {

constexpr int HotKeySlotCount = 82;

// The print font as plain data; the GUI turns it into a QFont.
struct TPrintFont {
  std::string Name = "Arial";
  int Size = 11;        // points
  std::int32_t Color = 0;  // 0x00BBGGRR, as stored in "Color"
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strikeout = false;

  bool operator==(const TPrintFont&) const = default;
};

struct TSettings {
  std::int32_t MainWindowLeft = 0;
  std::int32_t MainWindowTop = 0;
  std::int32_t WindowSize = 640;
  std::uint16_t LastSearch = 1;
  bool AllState = true;
  bool ShowCounty = true;
  bool ShowAreaCode = true;
  bool ShowTimeZone = false;
  bool ShowCurrentTime = true;
  bool CitiesInCaps = false;
  bool CountiesInCaps = false;
  bool StatesInCaps = false;
  std::int32_t LastPrintFormat = 0;
  std::int32_t LastCopyFormat = 0;
  std::array<std::string, HotKeySlotCount> HotKeyName{};
  std::array<bool, HotKeySlotCount> HotKeyInUse{};
  std::array<std::uint16_t, HotKeySlotCount> HotKeySource = filled(1);
  std::array<std::uint16_t, HotKeySlotCount> HotKeyDest = filled(1);
  std::vector<std::string> HotKeyFormat = std::vector<std::string>(HotKeySlotCount);
  std::uint16_t NumberOfFormats = 0;
  std::vector<std::string> ZipFormats;
  TPrintFont PrintFont;
  bool PrintBold = false;
  bool PrintItalic = false;
  bool PrintUnderline = false;
  bool PrintStrikeout = false;
  std::int32_t UserTimeZone = 8;
  bool DaylightSavings = true;
  bool ShowMessage = true;
  bool UseMouse = false;
  std::int32_t ShowMethod = 3;  // 1 tray, 2 always on top, 3 normal window

  bool operator==(const TSettings&) const = default;
  // The capitals switches, as the data readers take them.
  operator TNameCaps() const { return {CitiesInCaps, CountiesInCaps, StatesInCaps}; }

 private:
  static std::array<std::uint16_t, HotKeySlotCount> filled(std::uint16_t v) {
    std::array<std::uint16_t, HotKeySlotCount> a{};
    a.fill(v);
    return a;
  }
};

}  // namespace orvex
