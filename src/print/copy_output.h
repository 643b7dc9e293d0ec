#pragma once
// Copy and print without the widgets: which answer lines are written out, the
// place each one stands for, and the output text collected from them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/postal_data.h"
#include "data/zipinfo.h"
#include "platform/message_boxes.h"
#include "settings/settings.h"

namespace orvex {

// One line of the answer list as copy and print see it.
struct TOutputLine {
  std::string Text;
  // The ZIPCODE.DAT record number the line stands for; lines that name no ZIP
  // code (the explanatory lines of an area code) have none.
  std::optional<std::uint32_t> Record;
  bool Selected = false;
  // Where the line comes from a distance question: its [LATITUDE],
  // [LONGITUDE] and [DISTANCE].
  std::string Latitude{}, Longitude{}, Distance{};
};

inline constexpr std::string_view NoFormatSelectedMessage = "No format has been selected.";
inline constexpr std::string_view OtherPrintJobMessage = "Other print job currently in progress.";
inline constexpr std::string_view CouldNotPrintMessage = "The printout could not be started.";

// Whether an answer line stands for a ZIP code: it begins with the five
// digits of one and a blank, as every ZIP answer line does.
bool IsZipAnswerText(std::string_view text);

// "Print" or "Copy", the word the messages use.
std::string_view CopyOrPrintWord(bool print);

// The checks made before the dialog opens. Returns AllItems when the dialog
// is to open, nothing when the user was told why not or said No.
//  - a single line containing "No match" is refused with an "Error" box;
//  - a single line is written out whether selected or not;
//  - with several lines and none selected the user is asked whether to write
//    them all;
//  - when none of the lines meant names a ZIP code, the user is told so
//    instead of getting an empty output.
std::optional<bool> ChooseLinesToWrite(const std::vector<TOutputLine>& lines, bool print,
                                       platform::MessageBoxes& boxes);

// Whether line is written out: every line with allItems, else the selected
// ones; never a line without a record number.
bool IsWrittenOut(const TOutputLine& line, bool allItems);

// The place that line stands for, read back from the open ZIPCODE.DAT and
// CITY.DAT. The ZIP code is the line's first five characters. Throws
// FatalDataError ("Seek in City File failed.", "File containing city
// definitions is corrupt.", ...) when the files do not hold it.
TZipInfo PlaceOfLine(const PostalData& data, ZipFile& zips, CityFile& cities, const TOutputLine& line,
                     const TSettings& settings);

// The output text: for every line written out, in list order, format expanded
// in text mode for its place, followed by CR LF. Opens CITY.DAT and
// ZIPCODE.DAT for the duration.
std::string BuildOutputText(PostalData& data, const TSettings& settings, const std::vector<TOutputLine>& lines,
                            bool allItems, std::string_view format);

// The output text as it goes onto the clipboard: each line ended by a line
// feed alone, as editors and terminals on this system expect (a carriage
// return before it would show as ^M or as an empty line).
std::string ClipboardText(std::string_view outputText);

}  // namespace orvex
