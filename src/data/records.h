#pragma once
// Plain records of the postal data files. Field names follow the file layouts;
// multi-byte integers are little-endian and unsigned on disk.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvex {

inline constexpr std::uint32_t NoEntry = 0xFFFFFFFFu;
inline constexpr int PrefixCount = 1000;   // 3-digit ZIP prefixes 000..999
inline constexpr int AreaCodeCount = 1000; // area codes 000..999

// One entry of the in-memory ZIP index, per 3-digit prefix.
struct TZipIndexEntry {
  std::uint32_t FirstRecord = NoEntry;
  std::uint16_t RecordCount = 0;
  std::uint32_t TopCityOffset = 0;
  std::uint8_t Spare = 0;

  bool HasZips() const { return FirstRecord != NoEntry; }
  bool operator==(const TZipIndexEntry&) const = default;
};

// One 13-byte record of ZIPCODE.DAT.
struct TZipRecord {
  static constexpr std::size_t Size = 13;
  std::uint8_t FirstDigit = 0;
  std::uint16_t LastFour = 0;
  std::uint8_t Spare = 0;
  std::uint32_t CityOffset = 0;
  std::uint16_t CountyNumber = 0;
  std::uint16_t AreaCode = 0;
  std::uint8_t TimeZoneCode = 0;  // bits 0-6: zone 1..24 (0: none); bit 7: daylight saving

  std::uint32_t ZipValue() const { return FirstDigit * 10000u + LastFour; }
  bool operator==(const TZipRecord&) const = default;
};

// One 7-byte record of CITY.IDX: a length-prefixed two-letter beginning and
// where the names with that beginning start in CITY.DAT.
struct TCityIndexRecord {
  static constexpr std::size_t Size = 7;
  std::uint8_t Length = 0;
  std::array<char, 2> Prefix{};
  std::uint32_t CityOffset = 0;

  // The record as a whole string against a search text (length included).
  bool Equals(std::string_view key) const {
    return Length == key.size() && key.size() <= 2 &&
           std::string_view(Prefix.data(), key.size()) == key;
  }
};

// The head of a city record of CITY.DAT; its ZIP list follows on disk.
struct TCityRecord {
  std::string Name;          // the L-1 name bytes, as stored
  std::uint8_t StateCode = 0;
};

// One item of CountyList: the entry's text (county name + state-code byte)
// and the COUNTY.IDX offset of its ZIP block.
struct TCountyItem {
  std::string Text;
  std::uint32_t Value = 0;

  std::string_view Name() const { return std::string_view(Text).substr(0, Text.empty() ? 0 : Text.size() - 1); }
  std::uint8_t StateCode() const { return Text.empty() ? 0 : static_cast<std::uint8_t>(Text.back()); }
};

// One 124-byte record of AREA2.DAT.
struct TAreaAnxillaryRecord {
  static constexpr std::size_t Size = 124;
  static constexpr std::size_t LineCapacity = 60;
  std::uint16_t AreaCode = 0;
  std::string Line1;
  std::string Line2;
};

}  // namespace orvex
