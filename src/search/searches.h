#pragma once
// The five searches. Each turns the text of its input box into the answer
// list: it sets the two switches by the length of the text, then clears the
// list, sets the caption and adds its lines, reading the data files through
// the postal data's readers. Settings are read at each call. Each search
// first takes up a data set that has replaced the one in use.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/postal_data.h"
#include "search/answer_list.h"
#include "settings/settings.h"
#include "settings/time_zone.h"

namespace orvex {

inline constexpr std::string_view NoMatchingZips = "No matching zip codes found.";
inline constexpr std::string_view NoMatchingCities = "No matching cities found.";
inline constexpr std::string_view NoMatchingCounties = "No matching counties found.";
inline constexpr std::string_view NoMatchingAreaCodes = "No matching area codes found.";
inline constexpr std::size_t AnswerLineCapacity = 255;

class TSearches {
 public:
  TSearches(PostalData& data, AnswerList& list) : data_(data), list_(list) {}

  // ZIP code mode: 0-5 digits.
  void SearchTheZip(std::string_view text, const TSettings& settings);
  // City mode: the beginning of a city name (at most 30 characters).
  void SearchTheCity(std::string_view text, const TSettings& settings);
  // State mode: the beginning of a city name within the StateCodes.
  void SearchTheCityWithState(std::string_view text, const TSettings& settings);
  // County mode: the beginning of a county name (at most 30 characters).
  void SearchTheCounty(std::string_view text, const TSettings& settings);
  // Area code mode: exactly three digits.
  void SearchTheArea(std::string_view text, const TSettings& settings);

  // The state mode's abbreviation step: upper-cases the abbreviation and
  // collects every state code whose StateList line begins with it into
  // StateCodes. False when there is none.
  bool SetStateAbbreviation(std::string_view abbreviation);

  // One ZIP code as an answer line: ZIP, blank, city-state text, then the
  // county (when ShowCounty or forceCounty), the area code and the time text
  // as the settings ask; cut to 255 characters.
  std::string ZipAnswerLine(const TZipRecord& rec, std::string_view cityState, const TSettings& settings,
                            bool forceCounty = false) const;

  // The text of the state box of the single-state filter; copied into
  // SelectedState (at most 5 characters) by each city or county search while
  // AllState is false.
  std::string StateComboText;
  std::string SelectedState;
  // The state codes of the abbreviation in force in the state mode.
  std::vector<int> StateCodes;
  int StateCodeCount() const { return static_cast<int>(StateCodes.size()); }

  // The data set (PostalData::SetSerial) the answer list was last filled from.
  int ListSetSerial() const { return listSerial_; }

  // The clock behind the current-time text: the true time (UTC).
  std::function<std::chrono::system_clock::time_point()> Clock = [] { return std::chrono::system_clock::now(); };

 private:
  bool Matches(std::string_view name, std::string_view key) const;
  bool PassesStateFilter(std::uint8_t stateCode, const TSettings& settings) const;
  void SeekScanStart(CityFile& city);
  bool GetNextCityState(CityFile& city, std::string_view key, const TSettings& settings);
  bool GetNextCityStateZip(CityFile& city, ZipFile& zips, std::string_view key, const TSettings& settings);
  bool GetNextCityStateWithState(CityFile& city, ZipFile& zips, std::string_view key, const TSettings& settings);
  // Opens the files, runs next over the key's two-letter group of CITY.DAT
  // and closes them; "No matching cities" when nothing was listed.
  using NextCityStep = bool (TSearches::*)(CityFile&, ZipFile&, std::string_view, const TSettings&);
  void ScanCitiesWithZips(std::string_view key, const TSettings& settings, NextCityStep next);
  // Lists a COUNTY.IDX or AREA.IDX block of ZIP record numbers as answer lines.
  void ListZipBlock(std::uint32_t offset, ZipBlockFile& idx, CityFile& city, ZipFile& zips,
                    const TSettings& settings, bool countySearch);
  void GetCountyZips(std::uint32_t offset, ZipBlockFile& idx, CityFile& city, ZipFile& zips,
                     const TSettings& settings);
  void GetAreaZips(std::uint32_t offset, ZipBlockFile& idx, CityFile& city, ZipFile& zips,
                   const TSettings& settings);
  void StartClock(const TSettings& settings);
  // DoTime for the place's zone code, worked out once per code and search.
  const std::string& TimeText(std::uint8_t timeZoneCode, const TSettings& settings) const;

  PostalData& data_;
  AnswerList& list_;
  std::string stateAbbreviation_;
  int listSerial_ = 0;
  std::chrono::system_clock::time_point now_{};
  // The time texts of the current search, by zone code, and what they were
  // made from; any difference starts them afresh.
  struct TimeTexts {
    std::array<std::string, 256> Text;
    std::array<bool, 256> Made{};
    std::chrono::system_clock::time_point Now;
    bool ShowTimeZone = false, ShowCurrentTime = false;
  };
  mutable TimeTexts times_;
};

}  // namespace orvex
