/*
 * Keeps a format as a list of token entries and derives its text from them. Press and Undo change
 * the entries and then rebuild the text from scratch. The text therefore always equals the
 * remaining entries' TokenText strung together.
 */
#include "formats/format_builder.h"

namespace orvex {

std::string_view TokenText(FormatToken token) {
  switch (token) {
    case FormatToken::City: return "[CITY]";
    case FormatToken::State: return "[STATE]";
    case FormatToken::Zip: return "[ZIP]";
    case FormatToken::County: return "[COUNTY]";
    case FormatToken::AreaCode: return "[AREA CODE]";
    case FormatToken::LongState: return "[LONG STATE]";
    case FormatToken::TimeZone: return "[TIME ZONE]";
    case FormatToken::Latitude: return "[LATITUDE]";
    case FormatToken::Longitude: return "[LONGITUDE]";
    case FormatToken::Distance: return "[DISTANCE]";
    case FormatToken::Tab: return "<TAB>";
    case FormatToken::Return: return "<CR>";
    case FormatToken::Backtab: return "<BACKTAB>";
    case FormatToken::Space: return " ";
    case FormatToken::Backspace: return "<BACKSPACE>";
    case FormatToken::LeftArrow: return "<LEFT ARROW>";
    case FormatToken::DelChar: return "<DEL CHAR>";
    case FormatToken::RightArrow: return "<RIGHT ARROW>";
    case FormatToken::Comma: return ",";
    case FormatToken::LeftBracket: return "(";
    case FormatToken::RightBracket: return ")";
  }
  // Reached only for a value outside the listed enumerators; such an entry adds nothing to the
  // text.
  return {};
}

TFormatBuilder::PressResult TFormatBuilder::Press(FormatToken token) {
  if (!CheckIdxOk()) return PressResult::TooManyEntries;
  // The test uses the text the press would produce: with 10 characters built, adding "[LONG
  // STATE]" (12 characters) needs a MaxFormatLength of at least 22.
  if (FormatText_.size() + TokenText(token).size() > MaxFormatLength) return PressResult::TooLong;
  FormatEntries_[static_cast<std::size_t>(EntryCount_)] = token;
  ++EntryCount_;
  BuildAndSetString();
  return PressResult::Added;
}

void TFormatBuilder::Undo() {
  if (EntryCount_ == 0) return;
  // No slot is erased; lowering the count leaves the entry out of the rebuild, and the next Press
  // overwrites it.
  --EntryCount_;
  BuildAndSetString();
}

void TFormatBuilder::Clear() {
  EntryCount_ = 0;
  FormatText_.clear();
}

void TFormatBuilder::BuildAndSetString() {
  FormatText_.clear();
  for (int i = 0; i < EntryCount_; ++i) FormatText_ += TokenText(FormatEntries_[static_cast<std::size_t>(i)]);
}

}  // namespace orvex
