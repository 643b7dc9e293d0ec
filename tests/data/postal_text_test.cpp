/*
 * Checks the text helpers of the postal data: upper-casing that touches ASCII letters only,
 * five-digit ZIP text built from a record's first digit and last four digits, time zone names from
 * a zone code byte, and long state names with the setting that puts them in capitals.
 */
#include <gtest/gtest.h>

#include "data/postal_data.h"
#include "data/postal_text.h"
#include "settings/settings.h"

namespace orvex {
namespace {

TEST(PostalText, UpperCasingChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperCaseAscii("Salt Lake City"), "SALT LAKE CITY");
  EXPECT_EQ(UpperCaseAscii("Ca\xF1on 7-b"), "CA\xF1ON 7-B");  // Windows-1252 n-tilde kept
}

TEST(PostalText, ZipTextKeepsLeadingZeros) {
  TZipRecord r;
  // Both parts are padded: first digit 0 and last four 501 give "0" + "0501", so "00501".
  r.FirstDigit = 0;
  r.LastFour = 501;
  EXPECT_EQ(ZipText(r), "00501");
  r.FirstDigit = 8;
  r.LastFour = 4101;
  EXPECT_EQ(ZipText(r), "84101");
  r.FirstDigit = 9;
  r.LastFour = 0;
  // Last four 0 is written as "0000", giving "90000", not "9".
  EXPECT_EQ(ZipText(r), "90000");
}

TEST(PostalText, TimeZoneTexts) {
  struct Case {
    std::uint8_t code;
    const char* name;
    const char* shortText;
  } cases[] = {
      {0x84, " (PST)", "PST"},          // daylight bit ignored
      {4, " (PST)", "PST"},
      {7, " (EST)", "EST"},
      {12, " (GMT)", "GMT"},
      {1, " (GMT -11:00)", "GMT -11:00"},
      {24, " (GMT +12:00)", "GMT +12:00"},
      {0, "", ""},                      // no zone (APO/FPO)
      {0x80, "", ""},
      {25, "", ""},                     // beyond the table: names no zone
      {0xFF, "", ""},
  };
  // The table cases fit a zone of code minus 12 hours: 1 gives -11:00, 12 gives GMT, 24 gives
  // +12:00, 4 gives PST and 7 gives EST. Codes 0 and 25 and above name nothing; the top bit is
  // masked off first, so 0x84 matches 4 and 0x80 matches 0.
  for (const Case& c : cases) {
    EXPECT_EQ(TimeZoneName(c.code), c.name) << int(c.code);
    EXPECT_EQ(TimeZoneShortText(c.code), c.shortText) << int(c.code);
  }
}

TEST(PostalText, GetStateLongNames) {
  // Default settings give the mixed-case names; only the copy with StatesInCaps set gets capitals.
  TSettings mixed;
  TSettings caps;
  caps.StatesInCaps = true;
  struct Case {
    const char* abbr;
    const char* normal;
    const char* inCaps;
  } cases[] = {
      {"AE", "APO/FPO", "APO/FPO"},
      {"AA", "APO/FPO", "APO/FPO"},
      {"AP", "APO/FPO", "APO/FPO"},
      {"VI", "U.S. Virgin Islands", "U.S. VIRGIN ISLANDS"},
      {"FM", "Fed States of Micronesia", "FED STATES OF MICRONESIA"},
      {"UT", "Utah", "UTAH"},
      {"XX", "XX", "XX"},
      {"ALA", "ALA", "ALA"},  // the whole text is compared
      {"al", "al", "AL"},     // case-sensitive: no match, then capitals apply
      {"", "", ""},
      {"An unknown state abbreviation text", "An unknown state abbreviation text", "AN UNKNOWN STATE ABBREVIATION TEXT"},
  };
  for (const Case& c : cases) {
    // GetState is static and reads only the given settings. An abbreviation with no match is
    // returned as given, then upper-cased when capitals are on.
    EXPECT_EQ(PostalData::GetState(c.abbr, mixed), c.normal) << c.abbr;
    EXPECT_EQ(PostalData::GetState(c.abbr, caps), c.inCaps) << c.abbr;
  }
  // An unknown text is kept up to the record's capacity, no further.
  EXPECT_EQ(PostalData::GetState(std::string(300, 'q'), mixed), std::string(255, 'q'));
}

}  // namespace
}  // namespace orvex
