#pragma once
// The pasting format language: literal text mixed with value tokens
// ("[CITY]", "[STATE]", ...) and key tokens ("<TAB>", "<CR>", ...), expanded
// for one place either as text (clipboard, copy, print) or as a byte sequence
// to type, in which the bytes 251..255 stand for keys.
#include <cstddef>
#include <string>
#include <string_view>

#include "data/zipinfo.h"

namespace orvex {

constexpr std::size_t MaxFormatLength = 255;  // of a format and of its expansion

// Key markers of keystroke mode.
enum KeyMarker : unsigned char {
  KeyMarkerReturn = 251,
  KeyMarkerRightArrow = 252,
  KeyMarkerDelete = 253,
  KeyMarkerLeftArrow = 254,
  KeyMarkerBackTab = 255,
};

constexpr bool IsKeyMarker(char c) { return static_cast<unsigned char>(c) >= KeyMarkerReturn; }

// In keystroke mode a literal character whose byte is a key marker (ü, û,
// ý, þ, ÿ in Windows-1252) or this escape itself is written as the escape
// followed by the byte, so that "Zürich" types a u-umlaut, not a Right arrow.
constexpr char KeyLiteralEscape = '\x10';

// Expands format (only its first 255 characters count) for place. The result
// holds at most 255 characters; whatever would go beyond is dropped (an
// escaped literal is never cut in two).
std::string BuildOutString(std::string_view format, const TZipInfo& place, bool KeystrokeMode);

}  // namespace orvex
