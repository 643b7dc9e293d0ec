#include "paste/format_language.h"

#include <gtest/gtest.h>

#include <string>

namespace orvex {
namespace {

TZipInfo BeverlyHills() {
  TZipInfo p;
  p.City = "Beverly Hills";
  p.State = "CA";
  p.Zip = "90210";
  p.County = "Los Angeles";
  p.AreaCode = "310";
  p.LongState = "California";
  p.TimeZone = "PST";
  return p;
}

struct Case {
  const char* name;
  std::string format;
  std::string text;     // expected in text mode
  std::string keys;     // expected in keystroke mode
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string Return = "\xFB", Right = "\xFC", Del = "\xFD", Left = "\xFE", BackTab = "\xFF";

class Expansion : public ::testing::TestWithParam<Case> {};

TEST_P(Expansion, InBothModes) {
  const Case& c = GetParam();
  EXPECT_EQ(BuildOutString(c.format, BeverlyHills(), false), c.text);
  EXPECT_EQ(BuildOutString(c.format, BeverlyHills(), true), c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Expansion,
    ::testing::Values(
        Case{"Empty", "", "", ""},
        Case{"CityStateZip", "[CITY], [STATE] [ZIP]", "Beverly Hills, CA 90210",
             "Beverly Hills, CA 90210"},
        Case{"OtherValues", "[LONG STATE]|[COUNTY]|[AREA CODE]|[TIME ZONE]",
             "California|Los Angeles|310|PST", "California|Los Angeles|310|PST"},
        Case{"TokensAreCaseSensitive", "[city] <tab>", "[city] <tab>", "[city] <tab>"},
        Case{"UnclosedToken", "[ZIP", "[ZIP", "[ZIP"},
        Case{"BlanksInTokensAreExact", "[AREA  CODE]<LEFTARROW>< TAB>",
             "[AREA  CODE]<LEFTARROW>< TAB>", "[AREA  CODE]<LEFTARROW>< TAB>"},
        Case{"BracketBeforeToken", "<<TAB>[[CITY]]", "<\t[Beverly Hills]", "<\t[Beverly Hills]"},
        Case{"KeysVanishInText", "<BACKTAB>[CITY]<DEL CHAR>", "Beverly Hills",
             BackTab + "Beverly Hills" + Del},
        Case{"ReturnIsCrLfOrMarker", "[CITY]<CR>[STATE]", "Beverly Hills\r\nCA",
             "Beverly Hills" + Return + "CA"},
        Case{"EveryKeyToken", "<TAB><CR><BACKTAB><BACKSPACE><LEFT ARROW><RIGHT ARROW><DEL CHAR>",
             "\t\r\n", "\t" + Return + BackTab + "\b" + Left + Right + Del},
        // A literal u-umlaut (byte 252) must not type a Right arrow.
        Case{"LiteralMarkerBytesAreEscapedAsKeys", "Z\xFCrich a\xFB" "b\xFF\x10",
             "Z\xFCrich a\xFB" "b\xFF\x10", "Z\x10\xFCrich a\x10\xFB" "b\x10\xFF\x10\x10"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Expansion, EmptyFieldAppendsNothingAndValuesAreNotReparsed) {
  TZipInfo p = BeverlyHills();
  p.County.clear();
  p.City = "[STATE]<CR>";  // a value is appended as it stands
  EXPECT_EQ(BuildOutString("a[COUNTY]b[CITY]", p, true), "ab[STATE]<CR>");
}

TEST(Expansion, ResultIsCutAt255Characters) {
  const TZipInfo p = BeverlyHills();
  std::string format;
  for (int i = 0; i < 30; ++i) format += "[COUNTY]";  // 30 x 11 characters of output
  std::string all;
  for (int i = 0; i < 30; ++i) all += "Los Angeles";
  EXPECT_EQ(BuildOutString(format, p, false), all.substr(0, 255));

  // A two-character piece that straddles the limit keeps only its first character.
  TZipInfo longCity = p;
  longCity.City = std::string(25, 'c');
  std::string tenCities;
  for (int i = 0; i < 10; ++i) tenCities += "[CITY]";
  const std::string out254 = std::string(250, 'c') + "xxxx";
  EXPECT_EQ(BuildOutString(tenCities + "xxxx<CR>xyz", longCity, false), out254 + "\r");
  EXPECT_EQ(BuildOutString(tenCities + "xxxx<CR>xyz", longCity, true), out254 + "\xFB");
  EXPECT_EQ(BuildOutString(tenCities + "xxxx<BACKTAB>z", longCity, false), out254 + "z");
}

TEST(Expansion, AnEscapedLiteralIsNeverCutInTwo) {
  TZipInfo p = BeverlyHills();
  p.City = "Z\xFCrich";
  const std::string a249(249, 'A');
  // Six bytes are left: "Z", the two-byte u-umlaut, then "ric".
  EXPECT_EQ(BuildOutString(a249 + "[CITY]", p, true), a249 + "Z\x10\xFCric");
  const std::string a253(253, 'A');
  EXPECT_EQ(BuildOutString(a253 + "\xFC", p, true), a253 + "\x10\xFC");
  const std::string a254(254, 'A');
  EXPECT_EQ(BuildOutString(a254 + "\xFC", p, true), a254);
  // Nothing after the dropped pair slips in behind it.
  EXPECT_EQ(BuildOutString(std::string(200, 'A') + std::string(40, '\xFF') + "xyz", p, true).back(),
            '\xFF');
}

TEST(Expansion, OnlyTheFirst255FormatCharactersCount) {
  const TZipInfo p = BeverlyHills();
  // The cut splits the token, which is then copied literally.
  const std::string a250(250, 'A');
  EXPECT_EQ(BuildOutString(a250 + "[CITY]", p, false), a250 + "[CITY");
  // A token that ends exactly at the 255th character still counts; the next is cut.
  const std::string a249(249, 'A');
  EXPECT_EQ(BuildOutString(a249 + "[ZIP]" + "[ZIP]", p, true), a249 + "90210[");
  EXPECT_EQ(BuildOutString(std::string(100, 'B') + "<TAB>" + std::string(150, 'C') + "<CR>", p, true),
            std::string(100, 'B') + "\t" + std::string(150, 'C'));
}

}  // namespace
}  // namespace orvex
