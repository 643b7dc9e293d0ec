#pragma once
// GUI-free rules of the search panel: the digits-only ZIP input, the state
// abbreviation lookups and the spin button's stepping.
#include <string>
#include <vector>

namespace orvex {

// Result of cleaning a digits-only input.
struct TDigitsFilter {
  bool Changed = false;  // the text held something other than 0-9
  std::string Text;      // the digits alone
  int Caret = 0;         // where the caret goes in Text
};
// Keeps the digits of text. When anything else was removed, the caret goes
// one position before where it was (within the clean text).
TDigitsFilter FilterDigits(const std::string& text, int caret);

// Upper-cases a-z only.
std::string UpperAscii(std::string text);

// Index of the item the spin button moves to from current (compared in
// capitals): down goes to the next item (wrapping to the first), up to the
// previous one (wrapping to the last); an unknown text goes to the first.
// -1 when there are no items.
int SpinIndex(const std::vector<std::string>& items, const std::string& current, bool down);

// The search mode shown for a stored "Last Search": 1..5, anything else 1.
int ShownSearchMode(int lastSearch);

}  // namespace orvex
