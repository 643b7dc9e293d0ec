/*
 * Turns numbers into text. NumToText prints fixed notation with snprintf, and NumToCommaText
 * builds on it: it prints at width 1, trims, puts in the commas and pads again. PadLeft and
 * TrimBlanks are the width helpers the others use.
 */
#include "base/numtext.h"

#include <cmath>
#include <cstdio>

namespace orvex {

namespace {
constexpr int kMaxDecimals = 20;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

std::string NumToText(double value, int width, int decimals) {
  // Out-of-range counts are pulled into 0..20, so a negative count gives no decimals.
  decimals = Clamp(decimals, 0, kMaxDecimals);
  if (!std::isfinite(value)) return PadLeft(std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF"), width);
  // Enough for the largest finite double in fixed notation (309 integer digits) with a sign, a
  // point and 20 decimals.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return PadLeft(buf, width);
}

std::string NumToCommaText(double value, int width, int decimals) {
  std::string s = TrimBlanks(NumToText(value, 1, decimals));
  std::size_t end = s.find('.');
  if (end == std::string::npos) end = s.size();
  // Groups of three counted back from the decimal point; none before the first character.
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(end) - 3; i > 0; i -= 3) {
    s.insert(static_cast<std::size_t>(i), 1, ',');
  }
  // The minus sign counts as a character, so "-123456" first gets a comma at index 1
  // ("-,123,456"), which is taken out here.
  if (s.size() >= 2 && s[0] == '-' && s[1] == ',') s.erase(1, 1);
  return PadLeft(s, width);
}

std::string IntToZeroText(std::int64_t value, int width) {
  char buf[64];
  // A negative value keeps its sign before the zeros: -5 at width 3 gives "-05".
  std::snprintf(buf, sizeof buf, "%0*lld", Clamp(width, 0, 40), static_cast<long long>(value));
  return buf;
}

std::string TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string PadLeft(std::string_view text, int width) {
  std::string out;
  // Text as wide as width or wider comes back whole, never cut. A width of zero or less adds
  // nothing.
  if (width > 0 && static_cast<std::size_t>(width) > text.size()) {
    out.assign(static_cast<std::size_t>(width) - text.size(), ' ');
  }
  out += text;
  return out;
}

}  // namespace orvex
