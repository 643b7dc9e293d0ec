#pragma once
// The calculator behind the pasting formats editor: the user builds a format
// one token at a time, and the text shown is always rebuilt from the entries.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "paste/format_language.h"

namespace orvex {

// Codes of the token buttons; the gaps keep the three button panels apart.
enum class FormatToken : int {
  City = 1,
  State = 2,
  Zip = 3,
  County = 4,
  AreaCode = 5,
  LongState = 6,
  TimeZone = 7,
  Latitude = 8,
  Longitude = 9,
  Tab = 10,
  Return = 11,
  Backtab = 12,
  Space = 13,
  Backspace = 14,
  LeftArrow = 15,
  DelChar = 16,
  RightArrow = 17,
  Comma = 20,
  LeftBracket = 21,
  RightBracket = 22,
  Distance = 30,  // with Latitude and Longitude: only where a distance question filled them
};

// What one entry contributes to the format text.
std::string_view TokenText(FormatToken token);

inline constexpr std::string_view EntriesWarning =
    "The maximum number of calculator entries has been made.  The item has not been inserted.";
inline constexpr std::string_view LengthWarning =
    "The maximum length of the format string has been reached.  The item has not been inserted.";
inline constexpr std::string_view TooManyFormatsWarning =
    "There is room for at most 1000 formats.  Delete one before adding another.";
inline constexpr std::string_view NoFormatSelectedError = "No format has been selected.  Please select one.";
inline constexpr std::string_view DeleteFormatQuestion = "Are you sure you want to delete this format?";

class TFormatBuilder {
 public:
  static constexpr int MaxEntries = 51;

  enum class PressResult { Added, TooManyEntries, TooLong };

  // A token button press. A refused press changes nothing; the caller shows
  // the matching warning.
  PressResult Press(FormatToken token);
  // Drops the last entry; does nothing without entries.
  void Undo();
  void Clear();

  // Whether one more entry may be added (the count alone, not the length).
  bool CheckIdxOk() const { return EntryCount_ < MaxEntries; }
  int EntryCount() const { return EntryCount_; }
  // The text built from the entries, at most MaxFormatLength characters.
  const std::string& FormatText() const { return FormatText_; }

 private:
  void BuildAndSetString();

  std::array<FormatToken, MaxEntries> FormatEntries_{};
  int EntryCount_ = 0;
  std::string FormatText_;
};

}  // namespace orvex
