// Input: one mode byte, then the format and the seven place values separated
// by 0x00 bytes. Checks the length limit and that text mode makes no key bytes
// that were not in the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "paste/format_language.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvex;
  if (size == 0) return 0;
  const bool keys = data[0] & 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  auto next = [&rest] {
    const auto cut = rest.find('\0');
    std::string_view part = rest.substr(0, cut);
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    return std::string(part);
  };
  const std::string format = next();
  TZipInfo place;
  for (std::string* field : {&place.City, &place.State, &place.Zip, &place.County, &place.AreaCode,
                             &place.LongState, &place.TimeZone})
    *field = next();

  const std::string out = BuildOutString(format, place, keys);
  if (out.size() > MaxFormatLength) std::abort();

  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  bool inputHasMarkers = false;
  for (char c : input) inputHasMarkers |= IsKeyMarker(c);
  if (!keys && !inputHasMarkers)
    for (char c : out)
      if (IsKeyMarker(c)) std::abort();
  // Without token starts the format is copied as it is; in keystroke mode
  // its marker bytes come out escaped, and no marker is left bare.
  if (format.find_first_of("[<") == std::string::npos) {
    const std::string_view cut = std::string_view(format).substr(0, MaxFormatLength);
    if (!keys && out != cut) std::abort();
    if (keys) {
      std::string decoded;
      bool escaped = false;
      for (char c : out) {
        if (!escaped && c == KeyLiteralEscape) {
          escaped = true;
          continue;
        }
        if (!escaped && IsKeyMarker(c)) std::abort();
        decoded += c;
        escaped = false;
      }
      if (escaped || !cut.starts_with(decoded)) std::abort();
      // Only a pair that no longer fits may be dropped at the end.
      if (decoded.size() < cut.size() && out.size() + 2 <= MaxFormatLength) std::abort();
    }
  }
  return 0;
}
