// Input the data files cannot hold is refused with the file and line named.
#include <gtest/gtest.h>

#include <sstream>

#include "mkdata.h"

namespace orvex {
namespace {

constexpr const char* kZipHeader = "zip,city,state,county,area_code,utc_offset,observes_dst\n";
constexpr const char* kAreaHeader = "area_code,line1,line2\n";

// The message of the refusal, or "" when the table compiled.
std::string RefusalOf(const std::string& csv) {
  // Reading and compiling both run inside the try, so a refusal from either stage comes back as
  // its message; an exception that is not an InputError escapes and fails the test.
  try {
    // A fresh DataSet for each call keeps rows of one case from reaching another.
    mkdata::DataSet data;
    std::istringstream in(csv);
    mkdata::ReadCsv(in, "t.csv", data);
    mkdata::Compile(data);
  } catch (const mkdata::InputError& e) {
    return e.what();
  }
  return "";
}

// `what` names the case and its test; `message` must match the refusal text exactly, or be "" for
// a table that compiles.
struct Refusal {
  const char* what;
  std::string csv;
  std::string message;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

class Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refusals, NameFileAndLine) { EXPECT_EQ(RefusalOf(GetParam().csv), GetParam().message); }

// Each string is one byte over its limit: 255 against the 254 a city or county record holds, and
// 61 against the 60 of an explanatory line.
const std::string kLong255(255, 'x');
const std::string kLine61(61, 'y');

INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        Refusal{"duplicate zip",
                std::string(kZipHeader) + "84101,Salt Lake City,UT,Salt Lake,801,-7,1\n"
                                          "84111,Salt Lake City,UT,Salt Lake,801,-7,1\n"
                                          "84101,Murray,UT,Salt Lake,801,-7,1\n",
                "t.csv:4: ZIP code 84101 appears twice (first at t.csv:2)"},
        Refusal{"city name too long", std::string(kZipHeader) + "84101," + kLong255 + ",UT,Salt Lake,801,-7,1\n",
                "t.csv:2: city is 255 bytes long; city records hold at most 254"},
        Refusal{"county name too long", std::string(kZipHeader) + "84101,Salt Lake City,UT," + kLong255 + ",801,-7,1\n",
                "t.csv:2: county is 255 bytes long; county records hold at most 254"},
        Refusal{"area code above 999", std::string(kZipHeader) + "84101,Salt Lake City,UT,Salt Lake,1000,-7,1\n",
                "t.csv:2: area code \"1000\" is not a number from 0 to 999"},
        Refusal{"negative area code", std::string(kAreaHeader) + "-1,a,b\n",
                "t.csv:2: area code \"-1\" is not a number from 0 to 999"},
        Refusal{"area code not a number", std::string(kAreaHeader) + "8o0,a,b\n",
                "t.csv:2: area code \"8o0\" is not a number from 0 to 999"},
        Refusal{"six first digits", std::string(kZipHeader) + "00501,A,NY,S,631,-5,1\n10001,B,NY,S,212,-5,1\n"
                                          "20001,C,NY,S,212,-5,1\n30001,D,NY,S,212,-5,1\n"
                                          "40001,E,NY,S,212,-5,1\n50001,F,NY,S,212,-5,1\n",
                "t.csv:7: state NY has ZIP codes beginning with six different digits; a state has at most five"},
        Refusal{"explanatory line too long", std::string(kAreaHeader) + "385,ok,\n385,ok," + kLine61 + "\n",
                "t.csv:3: line2 is 61 bytes long; explanatory lines hold at most 60"},
        Refusal{"line counted after conversion to one byte per character",
                std::string(kAreaHeader) + "385," + std::string(59, 'a') + "\xC3\xB1\xC3\xB1,\n",
                "t.csv:2: line1 is 61 bytes long; explanatory lines hold at most 60"},
        Refusal{"zip not five digits", std::string(kZipHeader) + "8410,Salt Lake City,UT,Salt Lake,801,-7,1\n",
                "t.csv:2: ZIP code \"8410\" is not five digits"},
        Refusal{"offset out of range", std::string(kZipHeader) + "84101,Salt Lake City,UT,Salt Lake,801,13,1\n",
                "t.csv:2: UTC offset \"13\" is not a whole number of hours from -11 to 12"},
        Refusal{"daylight saving without a zone", std::string(kZipHeader) + "09001,APO,AE,,,,1\n",
                "t.csv:2: observes_dst is 1 but there is no UTC offset"},
        Refusal{"state not two letters", std::string(kZipHeader) + "84101,Salt Lake City,Utah,Salt Lake,801,-7,1\n",
                "t.csv:2: state \"Utah\" is not two capital letters"},
        Refusal{"character outside Windows-1252", std::string(kZipHeader) + "84101,\xE6\x9D\xB1,UT,Salt Lake,801,-7,1\n",
                "t.csv:2: city has the character U+6771, which Windows-1252 cannot hold"},
        Refusal{"empty city", std::string(kZipHeader) + "84101,,UT,Salt Lake,801,-7,1\n", "t.csv:2: city is empty"},
        Refusal{"missing column", "zip,city,state,county,area_code,utc_offset\n",
                "t.csv:1: the header has no column \"observes_dst\""},
        Refusal{"short row", std::string(kZipHeader) + "84101,Salt Lake City,UT\n", "t.csv:2: 3 fields, expected 7"},
        Refusal{"unclosed quote", std::string(kAreaHeader) + "385,\"open,b\n", "t.csv:2: quoted field is not closed"},
        Refusal{"unknown table", "a,b\n1,2\n", "t.csv:1: the header names neither a ZIP table (zip,city,state,county,"
                                               "area_code,utc_offset,observes_dst) nor an area code table "
                                               "(area_code,line1,line2)"},
        Refusal{"line break inside a quoted field", std::string(kAreaHeader) + "385,\"two\nlines\",b\n",
                "t.csv:2: line1 \"two\\x0Alines\" contains the control character \\x0A at byte 4"},
        // The message names the byte instead of ending at it.
        Refusal{"NUL byte in a field", std::string(kAreaHeader) + "385,\"a" + std::string(1, '\0') + "b\",c\n",
                "t.csv:2: line1 \"a\\x00b\" contains the control character \\x00 (a NUL byte) at byte 2"},
        Refusal{"NUL byte in a ZIP code", std::string(kZipHeader) + "84" + std::string(1, '\0') +
                                              "01,Salt Lake City,UT,Salt Lake,801,-7,1\n",
                "t.csv:2: ZIP code \"84\\x0001\" is not five digits"},
        Refusal{"quoted fields keep commas and quotes",
                std::string(kAreaHeader) + "385,\"a, \"\"b\"\"\",c\n999," + kLine61 + ",b\n",
                "t.csv:3: line1 is 61 bytes long; explanatory lines hold at most 60"}),
    [](const auto& info) {
      // gtest test names allow only letters, digits and '_', so every other character becomes '_';
      // "duplicate zip" becomes "duplicate_zip".
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(Limits, AcceptsTheLargestValues) {
  // Each value sits exactly at its limit: 254-byte city and county, area codes 999 and 0, and
  // offsets 12 and -11; the second row also shows an empty county is accepted.
  std::string csv = std::string(kZipHeader) + "84101," + std::string(254, 'x') + ",UT," + std::string(254, 'c') +
                    ",999,12,1\n84102,B,UT,,0,-11,0\n";
  EXPECT_EQ(RefusalOf(csv), "");
  // A 60-byte first line fits, and an empty line2 is allowed.
  EXPECT_EQ(RefusalOf(std::string(kAreaHeader) + "0," + std::string(60, 'y') + ",\n"), "");
  // Bytes that are not UTF-8 are taken as Windows-1252 already.
  mkdata::DataSet data;
  // The literal is split after \xF1 because a hex escape would otherwise swallow the following 'a'
  // as another hex digit; the lone 0xF1 byte is not valid UTF-8.
  std::istringstream in(std::string(kZipHeader) + "88001,Las Cruces,NM,Do\xF1" "a Ana,575,-7,1\n");
  mkdata::ReadCsv(in, "t.csv", data);
  // The byte reaches the row unchanged instead of being refused or converted.
  EXPECT_EQ(data.zips.at(0).county, "Do\xF1" "a Ana");
}

TEST(Limits, ZipCodeCount) {
  // Every first digit gets its own state, so that only the count can fail.
  auto table = [](int count) {
    std::string csv = kZipHeader;
    for (int v = 0; v < count; ++v) {
      char row[64];
      // %05d makes v a five-digit ZIP whose first digit is v/10000, and the state letter 'A' +
      // v/10000 follows that digit, so no state passes five digits; for v = 65536 that gives
      // "65536,C,SG,,,0,0", well inside 64 bytes.
      std::snprintf(row, sizeof row, "%05d,C,S%c,,,0,0\n", v, 'A' + v / 10000);
      csv += row;
    }
    return csv;
  };
  EXPECT_EQ(RefusalOf(table(65536)), "");
  EXPECT_EQ(RefusalOf(table(65537)), "t.csv:65538: more than 65,536 ZIP codes; ZIPCODE.DAT holds at most 65,536");
}

// The code is the offset plus 12, with 0x80 added when daylight saving is observed: -7 gives 5, or
// 0x85 with the bit set. Offsets run from -11 to 12, so codes run from 1 to 24, and 0 is left for
// a row with no offset.
TEST(TimeZoneCode, OffsetPlusTwelveAndDaylightBit) {
  struct Case {
    std::optional<int> offset;
    bool dst;
    int code;
  };
  for (auto c : {Case{-7, true, 0x85}, Case{-7, false, 5}, Case{-11, false, 1}, Case{12, false, 24},
                 Case{0, true, 12 + 128}, Case{std::nullopt, false, 0}}) {
    mkdata::ZipRow row;
    row.utcOffset = c.offset;
    row.observesDst = c.dst;
    EXPECT_EQ(mkdata::TimeZoneCodeOf(row), c.code);
  }
}

}  // namespace
}  // namespace orvex

namespace orvex {
namespace {

// An endless input stops at the documented limit instead of filling memory.
TEST(CsvLimit, EndlessInputStopsAtTheLimit) {
  mkdata::DataSet data;
  try {
    // /dev/zero never reaches end of file, so only the size limit can end the read; ADD_FAILURE
    // records the case where it returns without a refusal.
    mkdata::ReadCsvFile("/dev/zero", data);
    ADD_FAILURE() << "no error";
  } catch (const mkdata::InputError& e) {
    // A refusal for the whole file names the path alone, without a line.
    EXPECT_EQ(std::string(e.what()), "/dev/zero: larger than 64 MiB, the most orvex-mkdata reads from one table");
  }
}

}  // namespace
}  // namespace orvex
