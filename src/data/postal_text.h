#pragma once
// Text rules of the postal data: the a-z only upper-casing, ZIP texts,
// time zone texts and long state names.
#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/records.h"

namespace orvex {

// Maps a-z to A-Z and leaves every other byte (Windows-1252 letters included) alone.
std::string UpperCaseAscii(std::string_view text);

// Cuts text to at most capacity bytes.
std::string CutTo(std::string_view text, std::size_t capacity);

// "00501" for FirstDigit 0 and LastFour 501.
std::string ZipText(const TZipRecord& rec);

// The area code as the place record and the answer lines show it: "312"; empty
// for 0, which military and some island ZIP codes carry because no telephone
// area code serves them.
std::string AreaCodeText(std::uint16_t areaCode);

// True for exactly five characters 0-9.
bool IsFiveDigitZip(std::string_view text);

// Index 1..24 by the low seven bits of TimeZoneCode; index 0 ("no zone") is empty.
extern const std::array<std::string_view, 25> TimeZoneNames;

// The TimeZoneNames text for a TimeZoneCode (" (PST)"), empty when it names no zone.
std::string_view TimeZoneName(std::uint8_t timeZoneCode);

// The place-record form without " (" and ")": "PST", "GMT -11:00"; empty for no zone.
std::string TimeZoneShortText(std::uint8_t timeZoneCode);

// The built-in long state name; an unknown abbreviation is returned unchanged.
// Case-sensitive and over the whole text. No capacity cut, no capitals.
std::string_view LongStateName(std::string_view abbreviation);

// The data's Windows-1252 text as UTF-8. The five bytes the code page leaves
// undefined become U+0081, U+008D, U+008F, U+0090 and U+009D, so that every
// byte string comes back unchanged through Utf8ToWindows1252.
std::string Windows1252ToUtf8(std::string_view text);

// UTF-8 text as Windows-1252; empty when the text is not valid UTF-8 or holds
// a character the code page cannot hold.
std::optional<std::string> Utf8ToWindows1252(std::string_view text);

}  // namespace orvex
