/*
 * Runs the main window's searches over the data set in use and fills the shared AnswerList: by ZIP
 * code, by city, by state and city, by county and by area code. Each Search method first switches
 * PostalData to the current set and records its serial. It then sets the answer box and output
 * switches from the typed length and fills the list according to how many characters were typed.
 * City scans start at the CITY.DAT position taken from CITY.IDX and read records through a step
 * function that returns false once the matching block ends. The county and area searches walk a
 * block of ZIP record numbers instead. ZipAnswerLine formats every ZIP line and caches the time
 * text per time-zone code.
 */
#include "search/searches.h"

#include <algorithm>

#include "data/errors.h"
#include "data/messages.h"
#include "data/postal_text.h"
#include "base/numtext.h"

namespace orvex {

namespace {

// Empty text counts as all digits, so callers check the length separately.
bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Callers pass only digit strings of at most five characters, so the value stays below 100000.
std::uint32_t DigitsValue(std::string_view text) {
  std::uint32_t v = 0;
  for (char c : text) v = v * 10 + static_cast<std::uint32_t>(c - '0');
  return v;
}

}  // namespace

void TSearches::StartClock(const TSettings& settings) {
  // now_ changes only when the current time is shown and a Clock is set. Clearing Made forces
  // fresh time texts even when now_ is unchanged.
  if (settings.ShowCurrentTime && Clock) now_ = Clock();
  times_.Made.fill(false);  // a new search reads the clock and the locale afresh
}

const std::string& TSearches::TimeText(std::uint8_t timeZoneCode, const TSettings& settings) const {
  TimeTexts& t = times_;
  // The cache is keyed by the clock reading and the two time settings. A change in any of them
  // discards every cached text.
  if (t.Now != now_ || t.ShowTimeZone != settings.ShowTimeZone || t.ShowCurrentTime != settings.ShowCurrentTime) {
    t.Made.fill(false);
    t.Now = now_;
    t.ShowTimeZone = settings.ShowTimeZone;
    t.ShowCurrentTime = settings.ShowCurrentTime;
  }
  if (!t.Made[timeZoneCode]) {
    t.Text[timeZoneCode] = DoTime(timeZoneCode, settings, now_);
    t.Made[timeZoneCode] = true;
  }
  return t.Text[timeZoneCode];
}

std::string TSearches::ZipAnswerLine(const TZipRecord& rec, std::string_view cityState,
                                     const TSettings& settings, bool forceCounty) const {
  // The line is the ZIP text, a space, the city and state, then " (county)" and " (area)" when
  // they are non-empty. The time text is appended with no separator of its own.
  std::string line = ZipText(rec);
  line += ' ';
  line += cityState;
  // Military and some island ZIP codes have no county and no area code: their
  // parts are left out rather than shown as "()" and "(0)".
  const std::string county =
      settings.ShowCounty || forceCounty ? data_.CountyName(rec.CountyNumber, settings) : std::string();
  if (!county.empty()) {
    line += " (";
    line += county;
    line += ')';
  }
  const std::string area = settings.ShowAreaCode ? AreaCodeText(rec.AreaCode) : std::string();
  if (!area.empty()) {
    line += " (";
    line += area;
    line += ')';
  }
  if (settings.ShowTimeZone || settings.ShowCurrentTime) line += TimeText(rec.TimeZoneCode, settings);
  // The line is cut to AnswerLineCapacity bytes, which may drop the end of the time text.
  if (line.size() > AnswerLineCapacity) line.resize(AnswerLineCapacity);
  return line;
}

bool TSearches::Matches(std::string_view name, std::string_view key) const {
  // The key must already be upper case, since only the name's prefix is folded. A name shorter
  // than the key never matches, while "Boston" matches "BOS".
  return name.size() >= key.size() && UpperCaseAscii(name.substr(0, key.size())) == key;
}

bool TSearches::PassesStateFilter(std::uint8_t stateCode, const TSettings& settings) const {
  // SelectedState is the first five characters of the state combo text and is compared with the
  // state's abbreviation.
  return settings.AllState || data_.StateAbbreviation(stateCode) == SelectedState;
}

// Positions CITY.DAT at the start found in CITY.IDX. An offset beyond the end
// of CITY.DAT is damage in CITY.IDX.
void TSearches::SeekScanStart(CityFile& city) {
  // This relies on data_.CityIdxRec, so FindCityIndex must run before it.
  if (!city.Seek(data_.CityIdxRec.CityOffset)) throw FatalDataError(std::string(msg::CityIdxCorrupt));
}

// ---- by ZIP code

void TSearches::SearchTheZip(std::string_view text, const TSettings& settings) {
  data_.SwitchToCurrentSet();
  listSerial_ = data_.SetSerial();
  const std::size_t n = text.size();
  // One character opens the answer box and three enable copy and print. Empty text returns before
  // Clear, so the previous list stays.
  list_.ShowAnswerBox(n >= 1);
  list_.ShowOutputControls(n >= 3);
  if (n == 0) return;
  list_.Clear();
  // Text with non-digits, or more than five characters, gives digits false and v 0. For one or two
  // characters the list then holds only its label.
  const bool digits = AllDigits(text) && n <= 5;
  const std::uint32_t v = digits ? DigitsValue(text) : 0;

  if (n == 1) {
    list_.Label = "Potential States";
    if (!digits) return;
    for (const std::string& line : data_.StateList) {
      // A state line is listed when its third character equals the typed digit; its first two
      // characters go to GetState.
      if (line.size() >= 3 && line[2] == text[0]) list_.Add(PostalData::GetState(line.substr(0, 2), settings));
    }
    return;
  }
  if (n == 2) {
    list_.Label = "Cities With Most Zip Codes In Area";
    if (!digits) return;
    CityFile city = data_.OpenCityFile();
    // For "12", p runs from 120 to 129, and each prefix with ZIP codes adds one line with its top
    // city.
    for (std::uint32_t p = 10 * v; p <= 10 * v + 9; ++p) {
      const TZipIndexEntry& e = data_.ZipIndex[p];
      if (!e.HasZips()) continue;
      list_.Add(IntToZeroText(p, 3) + " " + data_.GetCityState(city, e.TopCityOffset, settings));
    }
    return;
  }

  list_.Label = "Possible Cities";
  // The prefix is always the first three digits: "123", "1234" and "12345" all give 123. The
  // !digits test comes first, so v being 0 for bad text does no harm.
  const std::uint32_t prefix = n == 3 ? v : (n == 4 ? v / 10 : v / 100);
  if (!digits || !data_.ZipIndex[prefix].HasZips()) {
    list_.Add(std::string(NoMatchingZips));
    return;
  }
  const TZipIndexEntry& e = data_.ZipIndex[prefix];
  StartClock(settings);
  {
    CityFile city = data_.OpenCityFile();
    ZipFile zips = data_.OpenZipFile();
    // Every record of the prefix block is read into the shared data_.ZipRec, which each read
    // overwrites.
    for (std::uint32_t i = 0; i < e.RecordCount; ++i) {
      const std::uint64_t r = std::uint64_t{e.FirstRecord} + i;
      zips.ReadRecord(r, data_.ZipRec);
      const TZipRecord& rec = data_.ZipRec;
      // For four digits, FirstDigit 1 and LastFour 2345 give 1000 + 234 = 1234, which matches the
      // typed "1234".
      const bool keep = n == 3 || (n == 4 && rec.FirstDigit * 1000u + rec.LastFour / 10u == v) ||
                        (n == 5 && rec.ZipValue() == v);
      if (!keep) continue;
      const std::string cityState = data_.GetCityState(city, rec.CityOffset, settings);
      // The record number is kept with the line so the item can be traced back to its ZIP record.
      list_.Add(ZipAnswerLine(rec, cityState, settings), static_cast<std::uint32_t>(r));
    }
  }
  if (list_.Empty()) list_.Add(std::string(NoMatchingZips));
}

// ---- by city

void TSearches::SearchTheCity(std::string_view text, const TSettings& settings) {
  data_.SwitchToCurrentSet();
  listSerial_ = data_.SetSerial();
  const std::size_t n = text.size();
  list_.ShowAnswerBox(n >= 2);
  list_.ShowOutputControls(n >= 3);
  if (n <= 1) return;
  list_.Clear();
  // The state filter value is refreshed from the combo only when the filter is on.
  if (!settings.AllState) SelectedState = StateComboText.substr(0, 5);
  const std::string key = UpperCaseAscii(text);

  if (n == 2) {
    list_.Label = "Possible Cities";
    if (!data_.FindCityIndex(key)) {
      list_.Add(std::string(NoMatchingCities));
      return;
    }
    {
      CityFile city = data_.OpenCityFile();
      SeekScanStart(city);
      // Each step adds at most one line. The scan stops at the first record that does not match,
      // so it relies on matching names following one another from the index position.
      while (GetNextCityState(city, key, settings)) {
      }
    }
    if (list_.Empty()) list_.Add(std::string(NoMatchingCities));
    return;
  }

  list_.Label = "Possible Zip Codes";
  // Three or more letters list the ZIP codes of the matching cities instead of the city names.
  ScanCitiesWithZips(key, settings, &TSearches::GetNextCityStateZip);
}

void TSearches::ScanCitiesWithZips(std::string_view key, const TSettings& settings, NextCityStep next) {
  // Only the first two letters locate the block; the step function checks the full key. With a
  // one-letter key, substr gives just that letter.
  if (!data_.FindCityIndex(key.substr(0, 2))) {
    list_.Add(std::string(NoMatchingCities));
    return;
  }
  StartClock(settings);
  {
    ZipFile zips = data_.OpenZipFile();
    CityFile city = data_.OpenCityFile();
    SeekScanStart(city);
    // The pointer-to-member call runs the step function the caller chose.
    while ((this->*next)(city, zips, key, settings)) {
    }
  }
  if (list_.Empty()) list_.Add(std::string(NoMatchingCities));
}

bool TSearches::GetNextCityState(CityFile& city, std::string_view key, const TSettings& settings) {
  if (city.AtEnd()) return false;
  const TCityRecord rec = city.ReadRecord();
  if (!Matches(rec.Name, key)) return false;
  if (PassesStateFilter(rec.StateCode, settings)) list_.Add(data_.CityStateText(rec, settings));
  // Skipping the ZIP list is what moves the file to the next city record. Without it the next
  // ReadRecord would read ZIP numbers as a record.
  city.SkipZips(city.ReadZipCount());
  return true;
}

bool TSearches::GetNextCityStateZip(CityFile& city, ZipFile& zips, std::string_view key,
                                    const TSettings& settings) {
  if (city.AtEnd()) return false;
  const TCityRecord rec = city.ReadRecord();
  if (Matches(rec.Name, key)) {
    // The count must be read before the ZIP numbers can be read or skipped.
    const std::uint16_t count = city.ReadZipCount();
    if (!PassesStateFilter(rec.StateCode, settings)) {
      city.SkipZips(count);
      return true;
    }
    const std::string cityState = data_.CityStateText(rec, settings);
    for (std::uint16_t k = 0; k < count; ++k) {
      const std::uint16_t r = city.ReadZipNumber();
      zips.ReadRecord(r, data_.ZipRec);
      list_.Add(ZipAnswerLine(data_.ZipRec, cityState, settings), r);
    }
    return true;
  }
  // Still inside the two-letter group: a longer match may follow.
  if (Matches(rec.Name, key.substr(0, 2))) {
    city.SkipZips(city.ReadZipCount());
    return true;
  }
  return false;
}

// ---- by state and city

bool TSearches::SetStateAbbreviation(std::string_view abbreviation) {
  // Every line of the abbreviation counts, however many the data set has.
  data_.SwitchToCurrentSet();
  // The upper-cased abbreviation is kept so SearchTheCityWithState can look up the codes again
  // after a set change. An unknown abbreviation returns false.
  stateAbbreviation_ = UpperCaseAscii(abbreviation);
  StateCodes = data_.StateCodesOf(stateAbbreviation_);
  return !StateCodes.empty();
}

void TSearches::SearchTheCityWithState(std::string_view text, const TSettings& settings) {
  // State codes belong to one data set: take them again from a new one.
  if (data_.SwitchToCurrentSet()) StateCodes = data_.StateCodesOf(stateAbbreviation_);
  listSerial_ = data_.SetSerial();
  const std::size_t n = text.size();
  list_.ShowAnswerBox(n >= 1);
  // Here two characters already enable copy and print.
  list_.ShowOutputControls(n >= 2);
  if (n == 0) return;
  list_.Clear();
  // One letter lists the state's cities, more list their ZIP codes.
  list_.Label = n == 1 ? "Possible Cities" : "Possible Zip Codes";
  ScanCitiesWithZips(UpperCaseAscii(text), settings, &TSearches::GetNextCityStateWithState);
}

bool TSearches::GetNextCityStateWithState(CityFile& city, ZipFile& zips, std::string_view key,
                                          const TSettings& settings) {
  if (city.AtEnd()) return false;
  const TCityRecord rec = city.ReadRecord();
  const bool inState =
      std::find(StateCodes.begin(), StateCodes.end(), static_cast<int>(rec.StateCode)) != StateCodes.end();
  if (Matches(rec.Name, key) && inState) {
    const std::string cityState = data_.CityStateText(rec, settings);
    const std::uint16_t count = city.ReadZipCount();
    for (std::uint16_t k = 0; k < count; ++k) {
      const std::uint16_t r = city.ReadZipNumber();
      // With one letter the ZIP numbers are read only to step past them, and the city line is
      // added once afterwards.
      if (key.size() == 1) continue;
      zips.ReadRecord(r, data_.ZipRec);
      list_.Add(ZipAnswerLine(data_.ZipRec, cityState, settings), r);
    }
    if (key.size() == 1) list_.Add(cityState);
    return true;
  }
  // The scan walks the block of the first letter (one letter typed) or of the
  // first two letters (more typed).
  if (Matches(rec.Name, key.substr(0, key.size() == 1 ? 1 : 2))) {
    city.SkipZips(city.ReadZipCount());
    return true;
  }
  return false;
}

// ---- by county

void TSearches::SearchTheCounty(std::string_view text, const TSettings& settings) {
  data_.SwitchToCurrentSet();
  listSerial_ = data_.SetSerial();
  const std::size_t n = text.size();
  list_.ShowAnswerBox(n >= 1);
  list_.ShowOutputControls(n >= 3);
  if (n == 0) return;
  if (!settings.AllState) SelectedState = StateComboText.substr(0, 5);
  list_.Clear();
  const std::string key = UpperCaseAscii(text);

  // One or two letters list county names from the in-memory CountyList, without opening a file.
  if (n <= 2) {
    list_.Label = "Possible Counties";
    for (const TCountyItem& item : data_.CountyList) {
      if (!Matches(item.Name(), key)) continue;
      const std::string abbr = data_.StateAbbreviation(item.StateCode());
      if (!settings.AllState && abbr != SelectedState) continue;
      // CountiesInCaps decides whether the name is upper-cased; the state abbreviation is appended
      // as it is.
      std::string name = settings.CountiesInCaps ? UpperCaseAscii(item.Name()) : std::string(item.Name());
      list_.Add(name + ", " + abbr);
    }
    if (list_.Empty()) list_.Add(std::string(NoMatchingCounties));
    return;
  }

  list_.Label = "Possible Zip Codes";
  StartClock(settings);
  {
    ZipBlockFile idx = data_.OpenCountyIdxFile();
    CityFile city = data_.OpenCityFile();
    ZipFile zips = data_.OpenZipFile();
    for (const TCountyItem& item : data_.CountyList) {
      // Every matching county adds its block, so one key can list ZIP codes from several counties
      // and states. item.Value is the block's offset in the county index.
      if (Matches(item.Name(), key)) GetCountyZips(item.Value, idx, city, zips, settings);
    }
  }
  if (list_.Empty()) list_.Add(std::string(NoMatchingCounties));
}

void TSearches::GetCountyZips(std::uint32_t offset, ZipBlockFile& idx, CityFile& city, ZipFile& zips,
                              const TSettings& settings) {
  ListZipBlock(offset, idx, city, zips, settings, /*countySearch=*/true);
}

void TSearches::ListZipBlock(std::uint32_t offset, ZipBlockFile& idx, CityFile& city, ZipFile& zips,
                             const TSettings& settings, bool countySearch) {
  // BeginBlock gives the number of record numbers in the block, and NextRecordNumber returns them
  // in order.
  const std::uint16_t count = idx.BeginBlock(offset);
  for (std::uint16_t k = 0; k < count; ++k) {
    const std::uint16_t r = idx.NextRecordNumber();
    zips.ReadRecord(r, data_.ZipRec);
    // The city record supplies the state code for the filter and the city text for the line.
    const TCityRecord rec = data_.ReadCityAt(city, data_.ZipRec.CityOffset);
    // The county search follows the state filter and always shows the county.
    if (countySearch && !PassesStateFilter(rec.StateCode, settings)) continue;
    // countySearch doubles as forceCounty, so county results always show the county even when
    // ShowCounty is off.
    list_.Add(ZipAnswerLine(data_.ZipRec, data_.CityStateText(rec, settings), settings, countySearch), r);
  }
}

// ---- by area code

void TSearches::SearchTheArea(std::string_view text, const TSettings& settings) {
  data_.SwitchToCurrentSet();
  listSerial_ = data_.SetSerial();
  // Any length other than three hides both parts and leaves the list untouched.
  if (text.size() != 3) {
    list_.ShowAnswerBox(false);
    list_.ShowOutputControls(false);
    return;
  }
  list_.ShowAnswerBox(true);
  list_.ShowOutputControls(true);
  list_.Clear();
  list_.Label = "Possible Zip Codes";
  // Only three digits are an area code.
  if (!AllDigits(text)) {
    list_.Add(std::string(NoMatchingAreaCodes));
    return;
  }
  // Three digits give at most 999.
  const std::uint16_t code = static_cast<std::uint16_t>(DigitsValue(text));
  const std::uint32_t offset = data_.AreaIndex[code];

  // NoEntry means the code has no ZIP block. The notes file is then read to the end, and each
  // record with this code adds two lines.
  if (offset == NoEntry) {
    bool any = false;
    {
      AreaAnxillaryFile notes = data_.OpenAreaAnxillaryFile();
      TAreaAnxillaryRecord rec;
      while (notes.Next(rec)) {
        if (rec.AreaCode != code) continue;
        list_.Add(rec.Line1);
        list_.Add(rec.Line2);
        any = true;
      }
    }
    if (!any) list_.Add(std::string(NoMatchingAreaCodes));
    return;
  }

  StartClock(settings);
  {
    ZipFile zips = data_.OpenZipFile();
    ZipBlockFile idx = data_.OpenAreaIdxFile();
    CityFile city = data_.OpenCityFile();
    GetAreaZips(offset, idx, city, zips, settings);
  }
  if (list_.Empty()) list_.Add(std::string(NoMatchingAreaCodes));
}

void TSearches::GetAreaZips(std::uint32_t offset, ZipBlockFile& idx, CityFile& city, ZipFile& zips,
                            const TSettings& settings) {
  // Area results pass no state filter and show the county only when the settings ask for it.
  ListZipBlock(offset, idx, city, zips, settings, /*countySearch=*/false);
}

}  // namespace orvex
