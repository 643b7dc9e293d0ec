/*
 * Pure string and index rules for the search panel: digit filtering, ASCII upper-casing, spin
 * stepping and the shown search mode.
 */
#include "mainwin/search_panel.h"

#include <algorithm>

namespace orvex {

TDigitsFilter FilterDigits(const std::string& text, int caret) {
  TDigitsFilter r;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      r.Text += c;
    else
      r.Changed = true;
  }
  // Example: "12a3" with the caret at 3 gives "123", Changed, caret 2; the clamp keeps the caret
  // within 0..Text.size().
  r.Caret = std::clamp(r.Changed ? caret - 1 : caret, 0, static_cast<int>(r.Text.size()));
  return r;
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

int SpinIndex(const std::vector<std::string>& items, const std::string& current, bool down) {
  if (items.empty()) return -1;
  const int n = static_cast<int>(items.size());
  const std::string a = UpperAscii(current);
  const auto it = std::find(items.begin(), items.end(), a);
  if (it == items.end()) return 0;
  const int i = static_cast<int>(it - items.begin());
  // Example with 3 items: up from index 0 gives (0+3-1)%3 = 2, and down from 2 gives 0.
  return down ? (i + 1) % n : (i + n - 1) % n;
}

int ShownSearchMode(int lastSearch) { return lastSearch >= 1 && lastSearch <= 5 ? lastSearch : 1; }

}  // namespace orvex
