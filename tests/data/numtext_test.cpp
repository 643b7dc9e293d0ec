/*
 * Checks the number-to-text helpers: fixed-point text right-aligned to a minimum width, the same
 * with commas between groups of three integer digits, zero-padded integers, and trimming and
 * left-padding of text. In each shown case the width is only a minimum, so a longer text is kept
 * whole.
 */
#include <gtest/gtest.h>

#include "base/numtext.h"

namespace orvex {
namespace {

// The width counts every character, including the sign and the decimal point; 1.5 at width 6 with
// 2 decimals is "1.50", four characters, so two spaces go in front.
TEST(NumberTexts, NumToTextPadsAndRounds) {
  EXPECT_EQ(NumToText(640, 1, 0), "640");
  EXPECT_EQ(NumToText(-12, 1, 0), "-12");
  EXPECT_EQ(NumToText(1.5, 6, 2), "  1.50");
  EXPECT_EQ(NumToText(0.8, 1, 1), "0.8");
  EXPECT_EQ(NumToText(123456, 3, 0), "123456");  // never cut to the width
}

TEST(NumberTexts, NumToCommaTextGroupsIntegerDigits) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {1234567, 1, 0, "1,234,567"},
      {-123456, 1, 0, "-123,456"},
      {123456, 1, 0, "123,456"},
      {999, 1, 0, "999"},
      {1000, 1, 0, "1,000"},
      {-1000, 1, 0, "-1,000"},
      {-100, 1, 0, "-100"},
      {1234.5, 1, 2, "1,234.50"},
      {1234567.25, 12, 2, "1,234,567.25"},
      {12345, 9, 0, "   12,345"},
      {0, 3, 0, "  0"},
  };
  // Commas count toward the width: 12345 becomes "12,345", six characters, so width 9 adds three
  // spaces. A negative value gets its commas in the digits only, so -1000 gives "-1,000" and -100
  // gets none.
  for (const Case& c : cases) {
    EXPECT_EQ(NumToCommaText(c.value, c.width, c.decimals), c.text) << c.value;
  }
}

TEST(NumberTexts, IntToZeroTextTrimBlanksPadLeft) {
  EXPECT_EQ(IntToZeroText(501, 5), "00501");
  EXPECT_EQ(IntToZeroText(84101, 5), "84101");
  EXPECT_EQ(IntToZeroText(123456, 5), "123456");
  // A width of 0 adds no zeros, and a value with more digits than the width is not cut.
  EXPECT_EQ(IntToZeroText(7, 0), "7");

  EXPECT_EQ(TrimBlanks("  Salt Lake  "), "Salt Lake");
  EXPECT_EQ(TrimBlanks("SALT L"), "SALT L");  // inner blanks stay
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanks(""), "");

  EXPECT_EQ(PadLeft("12", 5), "   12");
  EXPECT_EQ(PadLeft("123456", 5), "123456");
  EXPECT_EQ(PadLeft("", 0), "");
  // A negative width is treated like any width shorter than the text: nothing is added.
  EXPECT_EQ(PadLeft("x", -3), "x");
}

}  // namespace
}  // namespace orvex
