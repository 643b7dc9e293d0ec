/*
 * Table tests for the search panel's pure helpers: stripping non-digits while moving the caret,
 * uppercasing only ASCII letters, stepping through a state list with wrap-around, and mapping a
 * stored search mode to the one shown.
 */
#include <gtest/gtest.h>

#include "mainwin/search_panel.h"

namespace orvex {
namespace {

TEST(FilterDigits, KeepsDigitsAndMovesTheCaretBack) {
  struct Case {
    const char* text;
    int caret;
    bool changed;
    const char* clean;
    int wantCaret;
  };
  // The caret moves back by one for each removed character before it: in "8a41" at caret 2 only
  // the a lies before the caret, so it lands at 1.
  const Case cases[] = {
      {"841", 3, false, "841", 3},
      {"8a", 2, true, "8", 1},     // a letter typed after a digit
      {"8a41", 2, true, "841", 1}, // typed in the middle: caret stays before the next digit
      {"a", 1, true, "", 0},
      {"", 0, false, "", 0},
      {"1-2 3", 5, true, "123", 3},  // pasted text: caret clamped to the clean text
      {"x12", 0, true, "12", 0},
  };
  for (const auto& c : cases) {
    const TDigitsFilter r = FilterDigits(c.text, c.caret);
    EXPECT_EQ(r.Changed, c.changed) << c.text;
    EXPECT_EQ(r.Text, c.clean) << c.text;
    EXPECT_EQ(r.Caret, c.wantCaret) << c.text;
  }
}

TEST(UpperAscii, OnlyPlainLetters) { EXPECT_EQ(UpperAscii("ut-\xe9z"), "UT-\xe9Z"); }

TEST(SpinIndex, WrapsAndStartsAtTheFirstForUnknownText) {
  const std::vector<std::string> items = {"AK", "CO", "UT"};
  struct Case {
    const char* current;
    bool down;
    int want;
  };
  // Down steps forward and up steps backward, both wrapping at the ends; text not in the list,
  // such as "U" or "ZZ", starts at index 0.
  const Case cases[] = {
      {"AK", true, 1}, {"UT", true, 0}, {"ut", true, 0}, {"CO", false, 0}, {"AK", false, 2},
      {"", true, 0},   {"", false, 0},  {"ZZ", false, 0}, {"U", true, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SpinIndex(items, c.current, c.down), c.want) << c.current << (c.down ? " down" : " up");
  // An empty list gives -1, and a one-item list stays at 0 when stepping up.
  EXPECT_EQ(SpinIndex({}, "AK", true), -1);
  EXPECT_EQ(SpinIndex({"AK"}, "AK", false), 0);
}

TEST(ShownSearchMode, OutOfRangeGivesZipCode) {
  EXPECT_EQ(ShownSearchMode(0), 1);
  EXPECT_EQ(ShownSearchMode(9), 1);
  EXPECT_EQ(ShownSearchMode(65535), 1);
  EXPECT_EQ(ShownSearchMode(3), 3);
  EXPECT_EQ(ShownSearchMode(5), 5);
}

}  // namespace
}  // namespace orvex
