#pragma once
// Number texts shared by the settings file, the layout code and the data
// readers.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvex {

// Fixed notation with `decimals` decimals, blanks on the left up to `width`
// characters (width 1, no decimals: the plain integer).
std::string NumToText(double value, int width, int decimals);

// As NumToText, with a comma before each group of three integer digits
// (1234567 -> "1,234,567", -123456 -> "-123,456"), then padded to width.
std::string NumToCommaText(double value, int width, int decimals);

// The integer in decimal, zeros on the left up to width (501, 5 -> "00501").
std::string IntToZeroText(std::int64_t value, int width);

// Without leading and trailing blanks.
std::string TrimBlanks(std::string_view text);

// Blanks on the left up to width characters.
std::string PadLeft(std::string_view text, int width);

}  // namespace orvex
