#include "paste/format_language.h"

#include <array>

namespace orvex {

namespace {

struct ValueToken {
  std::string_view text;
  std::string TZipInfo::*field;
};

// Tested in this order; none is a prefix of another, so the order only
// matters for matching the original behaviour exactly.
constexpr std::array<ValueToken, 10> ValueTokens{{
    {"[STATE]", &TZipInfo::State},
    {"[CITY]", &TZipInfo::City},
    {"[LONG STATE]", &TZipInfo::LongState},
    {"[ZIP]", &TZipInfo::Zip},
    {"[AREA CODE]", &TZipInfo::AreaCode},
    {"[TIME ZONE]", &TZipInfo::TimeZone},
    {"[COUNTY]", &TZipInfo::County},
    {"[LATITUDE]", &TZipInfo::Latitude},
    {"[LONGITUDE]", &TZipInfo::Longitude},
    {"[DISTANCE]", &TZipInfo::Distance},
}};

struct KeyToken {
  std::string_view text;
  std::string_view asText;
  std::string_view asKeys;
};

constexpr char Marker(KeyMarker m) { return static_cast<char>(m); }
constexpr char ReturnKey[] = {Marker(KeyMarkerReturn), 0};
constexpr char BackTabKey[] = {Marker(KeyMarkerBackTab), 0};
constexpr char LeftKey[] = {Marker(KeyMarkerLeftArrow), 0};
constexpr char RightKey[] = {Marker(KeyMarkerRightArrow), 0};
constexpr char DeleteKey[] = {Marker(KeyMarkerDelete), 0};

constexpr std::array<KeyToken, 7> KeyTokens{{
    {"<TAB>", "\t", "\t"},
    {"<CR>", "\r\n", ReturnKey},
    {"<BACKTAB>", "", BackTabKey},
    {"<BACKSPACE>", "", "\b"},
    {"<LEFT ARROW>", "", LeftKey},
    {"<RIGHT ARROW>", "", RightKey},
    {"<DEL CHAR>", "", DeleteKey},
}};

void Append(std::string& out, std::string_view piece) {
  out.append(piece.substr(0, MaxFormatLength - out.size()));
}

bool NeedsEscape(char c) { return IsKeyMarker(c) || c == KeyLiteralEscape; }

// A literal in keystroke mode: bytes that would read as keys are escaped.
// False when an escaped pair no longer fits: the expansion ends there, so
// that no later character slips in behind the one that was dropped.
bool AppendLiteralKeys(std::string& out, std::string_view piece) {
  for (char c : piece) {
    const std::size_t need = NeedsEscape(c) ? 2 : 1;
    if (out.size() + need > MaxFormatLength) return false;
    if (need == 2) out += KeyLiteralEscape;
    out += c;
  }
  return true;
}

}  // namespace

std::string BuildOutString(std::string_view format, const TZipInfo& place, bool KeystrokeMode) {
  std::string_view rest = format.substr(0, MaxFormatLength);
  std::string out;
  out.reserve(MaxFormatLength);
  while (!rest.empty()) {
    std::size_t consumed = 1;
    std::string_view piece = rest.substr(0, 1);
    bool isKey = false;
    if (rest.front() == '[') {
      for (const ValueToken& t : ValueTokens) {
        if (rest.starts_with(t.text)) {
          consumed = t.text.size();
          piece = place.*t.field;
          break;
        }
      }
    } else if (rest.front() == '<') {
      for (const KeyToken& t : KeyTokens) {
        if (rest.starts_with(t.text)) {
          consumed = t.text.size();
          piece = KeystrokeMode ? t.asKeys : t.asText;
          isKey = true;
          break;
        }
      }
    }
    if (KeystrokeMode && !isKey) {
      if (!AppendLiteralKeys(out, piece)) break;
    } else {
      Append(out, piece);
    }
    rest.remove_prefix(consumed);
  }
  return out;
}

}  // namespace orvex
