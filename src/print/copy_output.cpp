#include "print/copy_output.h"

#include <algorithm>

#include "data/postal_text.h"
#include "paste/format_language.h"

namespace orvex {

bool IsZipAnswerText(std::string_view text) {
  if (text.size() < 6 || text[5] != ' ') return false;
  return std::all_of(text.begin(), text.begin() + 5, [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view CopyOrPrintWord(bool print) { return print ? "Print" : "Copy"; }

bool IsWrittenOut(const TOutputLine& line, bool allItems) {
  return line.Record.has_value() && (allItems || line.Selected);
}

std::optional<bool> ChooseLinesToWrite(const std::vector<TOutputLine>& lines, bool print,
                                       platform::MessageBoxes& boxes) {
  using platform::BoxAnswer;
  using platform::BoxButtons;
  using platform::BoxOwner;
  const std::string word(CopyOrPrintWord(print));
  bool allItems = false;
  if (lines.size() == 1) {
    if (lines.front().Text.find("No match") != std::string::npos) {
      boxes.show("No matching data was found to " + word + ".", "Error", BoxButtons::Ok, BoxOwner::MainWindow);
      return std::nullopt;
    }
    allItems = true;
  } else if (std::none_of(lines.begin(), lines.end(), [](const TOutputLine& l) { return l.Selected; })) {
    if (boxes.show("No items have been selected.  Would you like to " + word + " all items?", "Notice",
                   BoxButtons::YesNo, BoxOwner::MainWindow) != BoxAnswer::Yes)
      return std::nullopt;
    allItems = true;
  }
  // Explanatory lines carry no record to read back; writing only those would
  // give an empty clipboard or a blank page.
  if (std::none_of(lines.begin(), lines.end(), [&](const TOutputLine& l) { return IsWrittenOut(l, allItems); })) {
    boxes.show("The chosen lines hold no Zip Codes to " + word + ".", "Error", BoxButtons::Ok,
               BoxOwner::MainWindow);
    return std::nullopt;
  }
  return allItems;
}

TZipInfo PlaceOfLine(const PostalData& data, ZipFile& zips, CityFile& cities, const TOutputLine& line,
                     const TSettings& settings) {
  TZipRecord rec;
  zips.ReadRecord(*line.Record, rec);
  TZipInfo place;
  place.Zip = CutTo(line.Text, TZipInfo::ZipCapacity);
  place.County = CutTo(data.CountyName(rec.CountyNumber, settings), TZipInfo::CountyCapacity);
  const TCityRecord city = data.ReadCityAt(cities, rec.CityOffset);
  place.City = CutTo(settings.CitiesInCaps ? UpperCaseAscii(city.Name) : city.Name, TZipInfo::CityCapacity);
  place.State = CutTo(data.StateAbbreviation(city.StateCode), TZipInfo::StateCapacity);
  place.LongState = PostalData::GetState(place.State, settings);
  place.AreaCode = CutTo(AreaCodeText(rec.AreaCode), TZipInfo::AreaCodeCapacity);
  place.TimeZone = CutTo(TimeZoneShortText(rec.TimeZoneCode), TZipInfo::TimeZoneCapacity);
  place.Latitude = line.Latitude;
  place.Longitude = line.Longitude;
  place.Distance = line.Distance;
  return place;
}

std::string BuildOutputText(PostalData& data, const TSettings& settings, const std::vector<TOutputLine>& lines,
                            bool allItems, std::string_view format) {
  CityFile cities = data.OpenCityFile();
  ZipFile zips = data.OpenZipFile();
  std::string text;
  for (const TOutputLine& line : lines) {
    if (!IsWrittenOut(line, allItems)) continue;
    text += BuildOutString(format, PlaceOfLine(data, zips, cities, line, settings), false);
    text += "\r\n";
  }
  return text;
}

std::string ClipboardText(std::string_view outputText) {
  std::string text;
  text.reserve(outputText.size());
  for (std::size_t i = 0; i < outputText.size(); ++i) {
    if (outputText[i] == '\r' && i + 1 < outputText.size() && outputText[i + 1] == '\n') continue;
    text += outputText[i];
  }
  return text;
}

}  // namespace orvex
