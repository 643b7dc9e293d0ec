#pragma once
// The place record: one ZIP code expanded into the values behind the pasting
// format tokens. Every field is cut to its capacity when it is filled. Names
// hold as much as a name record of the data files can (255 bytes), so a long
// city, county or state name is typed whole into an address form.
#include <cstddef>
#include <string>

namespace orvex {

struct TZipInfo {
  static constexpr std::size_t NameCapacity = 255;
  static constexpr std::size_t StateCapacity = 2;
  static constexpr std::size_t LongStateCapacity = NameCapacity;
  static constexpr std::size_t CountyCapacity = NameCapacity;
  static constexpr std::size_t AreaCodeCapacity = 3;
  static constexpr std::size_t ZipCapacity = 5;
  static constexpr std::size_t CityCapacity = NameCapacity;
  static constexpr std::size_t TimeZoneCapacity = 10;

  std::string State;      // [STATE]
  std::string LongState;  // [LONG STATE]
  std::string County;     // [COUNTY]
  std::string AreaCode;   // [AREA CODE]
  std::string Zip;        // [ZIP]
  std::string City;       // [CITY]
  std::string TimeZone;   // [TIME ZONE]
  // Filled where a question on coordinates asked for the place; empty elsewhere.
  std::string Latitude{};   // [LATITUDE]
  std::string Longitude{};  // [LONGITUDE]
  std::string Distance{};   // [DISTANCE]

  bool operator==(const TZipInfo&) const = default;
};

}  // namespace orvex
