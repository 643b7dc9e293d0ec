/*
 * Turns raw postal record fields into display text, and converts between the data's Windows-1252
 * bytes and UTF-8. The ZIP, area-code, state and time-zone helpers are independent pure functions.
 * TimeZoneShortText builds on TimeZoneName, which indexes TimeZoneNames. Both code-page converters
 * use the kHigh table, so a byte passed through Windows1252ToUtf8 and then Utf8ToWindows1252 comes
 * back as the same byte.
 */
#include "data/postal_text.h"

#include <utility>

namespace orvex {

std::string UpperCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only the 26 ASCII letters change. Bytes 0x80 and above fail the range test whether char is
    // signed or unsigned, so Windows-1252 letters stay as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string CutTo(std::string_view text, std::size_t capacity) {
  // substr clamps the length, so a capacity past the end returns the whole text and 0 returns an
  // empty string.
  return std::string(text.substr(0, capacity));
}

std::string ZipText(const TZipRecord& rec) {
  std::string out(5, '0');
  out[0] = static_cast<char>('0' + rec.FirstDigit % 10);
  unsigned v = rec.LastFour % 10000u;
  // Fills positions 4 down to 1 from the lowest digit. For LastFour 501 the loop writes 1, 0, 5,
  // 0, so with FirstDigit 0 the result is "00501".
  for (int i = 4; i >= 1; --i, v /= 10) out[i] = static_cast<char>('0' + v % 10);
  return out;
}

std::string AreaCodeText(std::uint16_t areaCode) {
  // A zero area code gives an empty string rather than "0".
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
  // Bit 7 is the daylight-saving flag, so it is masked off. Low-bit values 25 to 127 fall past the
  // table and give an empty view.
  const unsigned index = timeZoneCode & 0x7Fu;
  return index < TimeZoneNames.size() ? TimeZoneNames[index] : std::string_view();
}

std::string TimeZoneShortText(std::uint8_t timeZoneCode) {
  std::string_view name = TimeZoneName(timeZoneCode);
  if (name.size() < 3) return std::string();
  // Drops the leading " (" and the closing ")". For example, " (PST)" has size 6, so substr(2, 3)
  // is "PST". An empty name has a size below 3 and returns empty before the length can underflow.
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
// The build fails if an entry is added or removed without this count changing.
static_assert(std::size(kLongNames) == 62);

}  // namespace

std::string_view LongStateName(std::string_view abbreviation) {
  for (const auto& [abbr, name] : kLongNames) {
    if (abbr == abbreviation) return name;
  }
  // For an unknown abbreviation the returned view points into the caller's text, so that text must
  // outlive the result.
  return abbreviation;
}

namespace {

// Windows-1252 bytes 0x80-0x9F.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Encodes one code point as one to three UTF-8 bytes. Every value Windows1252ToUtf8 passes is
// below 0x10000, so no four-byte form is needed. For example, 0xE9 becomes 0xC3 0xA9.
void PutUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes 0x80-0x9F take their code point from kHigh. Every other byte, including 0xA0-0xFF, is
    // its own code point.
    PutUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t{b});
  }
  return out;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = b;
    // Classifies the lead byte: F0-F7 starts a four-byte sequence, E0-EF three bytes and C0-DF
    // two. A stray continuation byte (80-BF) or F8-FF sets extra to -1 and is rejected.
    if (b >= 0xF0 && b < 0xF8) {
      extra = 3, cp = b & 0x07;
    } else if (b >= 0xE0) {
      extra = b < 0xF0 ? 2 : -1, cp = b & 0x0F;
    } else if (b >= 0xC0) {
      extra = 1, cp = b & 0x1F;
    } else if (b >= 0x80) {
      extra = -1;
    }
    // The last continuation byte must lie before text.size(), so a lead byte too near the end
    // fails.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin rejects overlong forms: C0 80 decodes to 0, but a two-byte form must be at least 0x80.
    // Values above U+10FFFF and surrogates are rejected too.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += static_cast<std::size_t>(extra) + 1;
    // ASCII and U+00A0-U+00FF map to the byte of the same value.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    // Everything else, including U+0080-U+009F, must appear in kHigh. Position k becomes byte 0x80
    // + k, which inverts Windows1252ToUtf8.
    std::size_t k = 0;
    while (k < kHigh.size() && kHigh[k] != cp) ++k;
    if (k == kHigh.size()) return std::nullopt;
    out += static_cast<char>(0x80 + k);
  }
  return out;
}

}  // namespace orvex
