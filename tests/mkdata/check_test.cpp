// orvex-mkdata --check finds damage the readers would trip over, and says where.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "mkdata.h"

namespace orvex {
namespace {

// Compiles five ZIP rows and one area code row into data files; the parameterised test first
// checks that these give no problems, so each reported problem stems from the single damage
// applied.
mkdata::DataFiles Sound() {
  mkdata::DataSet data;
  std::istringstream zips(
      "zip,city,state,county,area_code,utc_offset,observes_dst\n"
      "84101,Salt Lake City,UT,Salt Lake,801,-7,1\n"
      "84111,Salt Lake City,UT,Salt Lake,801,-7,1\n"
      "84321,Logan,UT,Cache,435,-7,1\n"
      "00501,Holtsville,NY,Suffolk,631,-5,1\n"
      "10001,New York,NY,New York,212,-5,1\n");
  std::istringstream areas("area_code,line1,line2\n385,Overlay area code for 801,Utah\n");
  mkdata::ReadCsv(zips, "z.csv", data);
  mkdata::ReadCsv(areas, "a.csv", data);
  data.versionDate = "October 2026";
  return mkdata::Compile(data);
}

// Writes the low 16 bits of v little-endian at at and at + 1, in place, so the string must already
// reach that far.
void PutU16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
// Low half first, then the high half two bytes on, keeping the little-endian order of PutU16.
void PutU32(std::string& s, std::size_t at, std::uint32_t v) {
  PutU16(s, at, v & 0xFFFF);
  PutU16(s, at + 2, v >> 16);
}

// Swaps the first two records of CITY.DAT (Holtsville and Logan), keeping
// every ZIP record pointing at its own city, so only the order is wrong.
void ShuffleCities(mkdata::DataFiles& f) {
  std::string& city = f["CITY.DAT"];
  // Takes the record's first byte as a name length and the 16-bit value right after the name as a
  // count of two-byte entries.
  auto recordSize = [&](std::size_t at) {
    std::size_t len = static_cast<unsigned char>(city[at]);
    std::size_t n = static_cast<unsigned char>(city[at + 1 + len]) | static_cast<unsigned char>(city[at + 2 + len]) << 8;
    return 1 + len + 2 + 2 * n;
  };
  std::size_t a = recordSize(0), b = recordSize(a);
  // first and second are copies taken before replace overwrites the first a + b bytes with them in
  // swapped order.
  std::string first = city.substr(0, a), second = city.substr(a, b);
  city.replace(0, a + b, second + first);
  std::string& zip = f["ZIPCODE.DAT"];
  // ZIPCODE.DAT records are 13 bytes each; only the low 16 bits of the city offset at bytes 4 and
  // 5 are read, and records on the old first city now point to offset b, those on the old second
  // city to offset 0.
  for (std::size_t at = 0; at < zip.size(); at += 13) {
    std::uint32_t off = static_cast<unsigned char>(zip[at + 4]) | static_cast<unsigned char>(zip[at + 5]) << 8;
    if (off == 0) PutU32(zip, at + 4, static_cast<std::uint32_t>(b));
    else if (off == a) PutU32(zip, at + 4, 0);
  }
}

struct Damage {
  const char* what;
  std::function<void(mkdata::DataFiles&)> apply;
  std::string expected;  // one of the problems reported
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const Damage& c, std::ostream* os) { *os << c.what; }

class CheckFinds : public ::testing::TestWithParam<Damage> {};

// The expected text is searched as a substring of all problems joined, so other reports beside it
// do not fail the case.
TEST_P(CheckFinds, TheProblemAndWhereItIs) {
  mkdata::DataFiles files = Sound();
  ASSERT_EQ(mkdata::Check(files), std::vector<std::string>{});
  GetParam().apply(files);
  auto problems = mkdata::Check(files);
  std::string all;
  for (const auto& p : problems) all += p + "\n";
  EXPECT_NE(all.find(GetParam().expected), std::string::npos) << all;
}

// Test names come from Damage::what, which is why those use underscores. The five records of 13
// bytes make 65, so popping one byte gives the 64 in truncated_zip_file.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckFinds,
    ::testing::Values(
        Damage{"county_block_past_the_end",
               [](auto& f) { PutU32(f["COUNTY.DAT"], 1 + static_cast<unsigned char>(f["COUNTY.DAT"][0]), 5000); },
               "COUNTY.DAT offset 0 (county 0): its block at COUNTY.IDX offset 5000 runs past the end of the file"},
        Damage{"area_block_past_the_end", [](auto& f) { PutU32(f["AREA.DAT"], 2, 5000); },
               "AREA.DAT record 0 (area code 212): its block at AREA.IDX offset 5000 runs past the end of the file"},
        Damage{"city_offset_past_the_end", [](auto& f) { PutU32(f["ZIPCODE.DAT"], 4, 99999); },
               "ZIPCODE.DAT record 0: city offset 99999 is not the start of a CITY.DAT record"},
        Damage{"prefix_run_past_the_end", [](auto& f) { PutU32(f["ZIPCODE.IDX"], 2, 5); },
               "ZIPCODE.IDX record 0: records 5 to 6 run past the end of ZIPCODE.DAT"},
        Damage{"top_city_not_a_record", [](auto& f) { PutU32(f["ZIPCODE.IDX"], 8, 3); },
               "ZIPCODE.IDX record 0: top city offset 3 is not the start of a CITY.DAT record"},
        Damage{"record_number_out_of_range", [](auto& f) { PutU16(f["COUNTY.IDX"], 2, 7); },
               "ZIP record number 7 is beyond ZIPCODE.DAT"},
        Damage{"duplicate_zip",
               [](auto& f) {  // 84111 becomes a second 84101
                 // The five ZIPs sort as 00501, 10001, 84101, 84111, 84321, so record 3 is 84111,
                 // whose bytes start at 3 * 13 = 39.
                 PutU16(f["ZIPCODE.DAT"], 3 * 13 + 1, 4101);
               },
               "ZIPCODE.DAT record 3: ZIP code 84101 is also record 2"},
        Damage{"zip_outside_its_prefix_run", [](auto& f) { PutU16(f["ZIPCODE.DAT"], 2 * 13 + 1, 4201); },
               "ZIPCODE.DAT record 2 (84201) lies in the run of prefix 841"},
        Damage{"city_index_group_missing", [](auto& f) { f["CITY.IDX"].erase(0, 7); },
               "CITY.IDX: no record for the names beginning \"HO\" (CITY.DAT offset 0)"},
        Damage{"city_index_wrong_offset", [](auto& f) { PutU32(f["CITY.IDX"], 3, 1); },
               "CITY.IDX: \"HO\" points to offset 1; its first city is at offset 0"},
        Damage{"county_number_beyond_list", [](auto& f) { PutU16(f["ZIPCODE.DAT"], 8, 40); },
               "ZIPCODE.DAT record 0: county number 40 is beyond COUNTY.DAT"},
        Damage{"zone_code_without_zone", [](auto& f) { f["ZIPCODE.DAT"][12] = static_cast<char>(0x80); },
               "ZIPCODE.DAT record 0: time zone code 128 names no zone"},
        Damage{"state_code_beyond_state_file", [](auto& f) { f["CITY.DAT"][11] = 9; },
               "CITY.DAT offset 0: state code 9 is beyond STATE.DAT"},
        Damage{"six_lines_for_one_state", [](auto& f) { f["STATE.DAT"] += "UT1\r\nUT2\r\nUT3\r\nUT4\r\nUT5\r\n"; },
               "STATE.DAT line 8: state UT has more than five lines"},
        Damage{"state_line_without_digit", [](auto& f) { f["STATE.DAT"] += "UT\r\n"; },
               "STATE.DAT line 4: \"UT\" is not a state abbreviation (two capitals) followed by a digit"},
        Damage{"area2_line_too_long", [](auto& f) { f["AREA2.DAT"][2] = 61; },
               "AREA2.DAT record 0: a line length of 61 is above 60"},
        Damage{"truncated_zip_file", [](auto& f) { f["ZIPCODE.DAT"].pop_back(); },
               "ZIPCODE.DAT: size 64 is not a multiple of 13"},
        Damage{"zip_in_no_county_block", [](auto& f) { PutU16(f["COUNTY.IDX"], 0, 0); },
               "ZIPCODE.DAT record 1: no county block lists this ZIP code"},
        Damage{"overlapping_county_blocks", [](auto& f) { PutU32(f["COUNTY.DAT"], 23, 0); },
               "COUNTY.DAT offset 14 (county 1): its block at COUNTY.IDX offset 0 overlaps the block of another "
               "county"},
        Damage{"missing_file", [](auto& f) { f.erase("AREA2.DAT"); }, "AREA2.DAT: the file is missing"}),
    [](const auto& info) { return std::string(info.param.what); });

// Every link still agrees after ShuffleCities, so the test expects the first problem to be the
// order one, at the offset where the moved Holtsville record now begins.
TEST(Check, ShuffledCityFileIsOutOfOrder) {
  mkdata::DataFiles files = Sound();
  ShuffleCities(files);
  auto problems = mkdata::Check(files);
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems.front(), "CITY.DAT offset 11: \"Holtsville\" is out of order: it sorts before \"LOGAN\"");
}

}  // namespace
}  // namespace orvex
