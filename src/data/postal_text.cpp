#include "data/postal_text.h"

#include <utility>

namespace orvex {

std::string UpperCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string CutTo(std::string_view text, std::size_t capacity) {
  return std::string(text.substr(0, capacity));
}

std::string ZipText(const TZipRecord& rec) {
  std::string out(5, '0');
  out[0] = static_cast<char>('0' + rec.FirstDigit % 10);
  unsigned v = rec.LastFour % 10000u;
  for (int i = 4; i >= 1; --i, v /= 10) out[i] = static_cast<char>('0' + v % 10);
  return out;
}

std::string AreaCodeText(std::uint16_t areaCode) {
  return areaCode == 0 ? std::string() : std::to_string(areaCode);
}

bool IsFiveDigitZip(std::string_view text) {
  if (text.size() != 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

const std::array<std::string_view, 25> TimeZoneNames = {
    "",
    " (GMT -11:00)", " (GMT -10:00)", " (GMT -09:00)", " (PST)",
    " (MST)",        " (CST)",        " (EST)",        " (GMT -04:00)",
    " (GMT -03:00)", " (GMT -02:00)", " (GMT -01:00)", " (GMT)",
    " (GMT +01:00)", " (GMT +02:00)", " (GMT +03:00)", " (GMT +04:00)",
    " (GMT +05:00)", " (GMT +06:00)", " (GMT +07:00)", " (GMT +08:00)",
    " (GMT +09:00)", " (GMT +10:00)", " (GMT +11:00)", " (GMT +12:00)",
};

std::string_view TimeZoneName(std::uint8_t timeZoneCode) {
  const unsigned index = timeZoneCode & 0x7Fu;
  return index < TimeZoneNames.size() ? TimeZoneNames[index] : std::string_view();
}

std::string TimeZoneShortText(std::uint8_t timeZoneCode) {
  std::string_view name = TimeZoneName(timeZoneCode);
  if (name.size() < 3) return std::string();
  return std::string(name.substr(2, name.size() - 3));
}

namespace {

constexpr std::pair<std::string_view, std::string_view> kLongNames[] = {
    {"AL", "Alabama"}, {"AA", "APO/FPO"}, {"AE", "APO/FPO"}, {"AP", "APO/FPO"},
    {"AK", "Alaska"}, {"AZ", "Arizona"}, {"AR", "Arkansas"}, {"AS", "American Samoa"},
    {"CA", "California"}, {"CO", "Colorado"}, {"CT", "Connecticut"},
    {"DC", "District of Columbia"}, {"DE", "Delaware"}, {"FL", "Florida"},
    {"FM", "Fed States of Micronesia"}, {"GA", "Georgia"}, {"GU", "Guam"},
    {"HI", "Hawaii"}, {"ID", "Idaho"}, {"IL", "Illinois"}, {"IN", "Indiana"},
    {"IA", "Iowa"}, {"KS", "Kansas"}, {"KY", "Kentucky"}, {"LA", "Louisiana"},
    {"ME", "Maine"}, {"MD", "Maryland"}, {"MA", "Massachusetts"}, {"MI", "Michigan"},
    {"MH", "Marshall Islands"}, {"MN", "Minnesota"}, {"MP", "Mariana Islands"},
    {"MS", "Mississippi"}, {"MO", "Missouri"}, {"MT", "Montana"}, {"NE", "Nebraska"},
    {"NV", "Nevada"}, {"NH", "New Hampshire"}, {"NJ", "New Jersey"},
    {"NM", "New Mexico"}, {"NY", "New York"}, {"NC", "North Carolina"},
    {"ND", "North Dakota"}, {"OH", "Ohio"}, {"OK", "Oklahoma"}, {"OR", "Oregon"},
    {"PA", "Pennsylvania"}, {"PR", "Puerto Rico"}, {"PW", "Palau"},
    {"RI", "Rhode Island"}, {"SC", "South Carolina"}, {"SD", "South Dakota"},
    {"TN", "Tennessee"}, {"TX", "Texas"}, {"UT", "Utah"}, {"VT", "Vermont"},
    {"VA", "Virginia"}, {"VI", "U.S. Virgin Islands"}, {"WA", "Washington"},
    {"WV", "West Virginia"}, {"WI", "Wisconsin"}, {"WY", "Wyoming"},
};
static_assert(std::size(kLongNames) == 62);

}  // namespace

std::string_view LongStateName(std::string_view abbreviation) {
  for (const auto& [abbr, name] : kLongNames) {
    if (abbr == abbreviation) return name;
  }
  return abbreviation;
}

}  // namespace orvex
