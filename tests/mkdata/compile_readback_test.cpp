// The compiler's output for a small table, read back through the program's readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "data/postal_data.h"
#include "mkdata.h"
#include "settings/settings.h"
#include "support/datadir_builder.h"

namespace orvex {
namespace {

using mkdata::DataSet;
using testing::TempDir;

// Chosen so that the faults show: Salt Lake City has the most ZIP codes of
// prefix 841 but Murray sorts first; DeKalb and Dearborn order differently by
// raw bytes and by capitals; New York spans first digits 0 and 1; Doña Ana is
// UTF-8 in the table and one byte in the files; APO has no zone and no area code.
constexpr const char* kZips =
    "zip,city,state,county,area_code,utc_offset,observes_dst\n"
    "84111,Salt Lake City,UT,Salt Lake,801,-7,1\n"
    "84107,Murray,UT,Salt Lake,801,-7,1\n"
    "84101,Salt Lake City,UT,Salt Lake,801,-7,1\n"
    "84321,Logan,UT,Cache,435,-7,1\n"
    "85001,Phoenix,AZ,Maricopa,602,-7,0\n"
    "00501,Holtsville,NY,Suffolk,631,-5,1\n"
    "10001,New York,NY,New York,212,-5,1\n"
    "88001,Las Cruces,NM,Do\xC3\xB1" "a Ana,575,-7,1\n"
    "09001,APO,AE,,,,\n"
    "97301,Salem,OR,Marion,503,-8,1\n"
    "01970,Salem,MA,Essex,978,-5,1\n"
    "60115,DeKalb,IL,DeKalb,815,-6,1\n"
    "48120,Dearborn,MI,Wayne,313,-5,1\n"
    "96799,Pago Pago,AS,Eastern District,684,-11,0\n";

// The area rows end in CRLF, quote a field that holds a comma, and list 800 twice with an empty
// last field; neither 385 nor 800 serves any ZIP code in kZips.
constexpr const char* kAreas =
    "area_code,line1,line2\r\n"
    "800,Toll-free number,\"Free, to the caller\"\r\n"
    "385,Overlay area code for 801,Utah\r\n"
    "800,Second record,\r\n";

// Each test starts from the tables compiled once, written into a temporary app directory and
// loaded through PostalData, so every check goes through the program's own readers.
class CompileReadBack : public ::testing::Test {
 protected:
  void SetUp() override {
    DataSet data;
    std::istringstream zips(kZips), areas(kAreas);
    // Both tables go into the same DataSet, so Compile sees the area rows and the ZIP rows
    // together.
    mkdata::ReadCsv(zips, "zips.csv", data);
    mkdata::ReadCsv(areas, "areas.csv", data);
    // The date reappears in DataVersionText, as VersionAndCheck expects.
    data.versionDate = "October 2026";
    // files_ keeps the compiled bytes by file name, so a test can look at raw output such as the
    // first line of STATE.DAT.
    files_ = mkdata::Compile(data);
    mkdata::WriteDataDir(files_, dir_.path());
    // PostalData is given the app directory, not the set directory behind its data link.
    pd_ = std::make_unique<PostalData>(dir_.path());
    // LoadInData has to run before any lookup, and every test looks things up only after SetUp.
    pd_->LoadInData();
  }

  // Opens ZIPCODE.DAT afresh, reads record r and prints its value padded to five digits, so 501
  // comes back as "00501".
  std::string ZipOfRecord(std::uint16_t r) {
    ZipFile zf = pd_->OpenZipFile();
    TZipRecord rec;
    zf.ReadRecord(r, rec);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%05u", rec.ZipValue());
    return buf;
  }
  // Sorted so that a comparison does not depend on the order in which a block or a run holds its
  // records.
  std::vector<std::string> ZipsOf(const std::vector<std::uint16_t>& block) {
    std::vector<std::string> out;
    for (auto r : block) out.push_back(ZipOfRecord(r));
    std::sort(out.begin(), out.end());
    return out;
  }

  TempDir dir_;
  mkdata::DataFiles files_;
  std::unique_ptr<PostalData> pd_;
  // Default settings, used for every lookup; the expected texts assume their formatting.
  TSettings settings_;
};

// The braces give, in order, the state, its name, the county, the area code, the ZIP code, the
// city and the zone text that SetTheZip should fill in.
TEST_F(CompileReadBack, LooksUpEveryPlace) {
  struct Case {
    const char* zip;
    TZipInfo info;
    std::uint8_t zoneCode;
  };
  // Phoenix and Salt Lake City share "MST" but expect different codes, since only Salt Lake
  // observes DST in the table; Pago Pago at -11 gets an offset text rather than an abbreviation.
  const Case cases[] = {
      {"84101", {"UT", "Utah", "Salt Lake", "801", "84101", "Salt Lake City", "MST"}, 0x85},
      {"85001", {"AZ", "Arizona", "Maricopa", "602", "85001", "Phoenix", "MST"}, 5},
      {"00501", {"NY", "New York", "Suffolk", "631", "00501", "Holtsville", "EST"}, 0x87},
      {"10001", {"NY", "New York", "New York", "212", "10001", "New York", "EST"}, 0x87},
      {"88001", {"NM", "New Mexico", "Do\xF1" "a Ana", "575", "88001", "Las Cruces", "MST"}, 0x85},
      {"96799", {"AS", "American Samoa", "Eastern District", "684", "96799", "Pago Pago", "GMT -11:00"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zip);
    // ASSERT ends the test at the first ZIP code not found, since the checks after it would read
    // the previous ZIP's answer.
    ASSERT_TRUE(pd_->SetTheZip(c.zip, settings_));
    EXPECT_EQ(pd_->ZipInfo, c.info);
    EXPECT_EQ(pd_->ZipRec.TimeZoneCode, c.zoneCode);
  }
  // APO's empty county, area code and zone columns come back as empty strings and zone code 0, and
  // its state AE reads as "APO/FPO".
  ASSERT_TRUE(pd_->SetTheZip("09001", settings_));
  EXPECT_EQ(pd_->ZipInfo.State, "AE");
  EXPECT_EQ(pd_->ZipInfo.LongState, "APO/FPO");
  EXPECT_EQ(pd_->ZipInfo.City, "APO");
  EXPECT_EQ(pd_->ZipInfo.County, "");
  EXPECT_EQ(pd_->ZipInfo.AreaCode, "");
  EXPECT_EQ(pd_->ZipRec.TimeZoneCode, 0);
  EXPECT_FALSE(pd_->SetTheZip("84102", settings_));  // prefix present, code absent
}

// New York's ZIP codes start with 0 and with 1, so it gets one STATE.DAT line for each first
// digit.
TEST_F(CompileReadBack, StateLinesGiveEachFirstDigit) {
  EXPECT_EQ(pd_->StateCodesOf("NY").size(), 2u);
  std::vector<std::string> ny;
  for (int code : pd_->StateCodesOf("NY")) ny.push_back(pd_->StateList[code]);
  EXPECT_EQ(ny, (std::vector<std::string>{"NY0", "NY1"}));
  EXPECT_EQ(pd_->StateList[pd_->StateCodesOf("AE").at(0)], "AE0");
  // AE0 is the first line of the raw file; five bytes check both that order and the CRLF ending.
  EXPECT_EQ(files_["STATE.DAT"].substr(0, 5), "AE0\r\n");
}

TEST_F(CompileReadBack, TopCityOfAPrefixIsTheOneWithMostZipCodes) {
  // ZipIndex is indexed by the three-digit prefix; entry 841 counts its three records and names
  // the city record of its top city.
  const TZipIndexEntry& e = pd_->ZipIndex[841];
  ASSERT_TRUE(e.HasZips());
  EXPECT_EQ(e.RecordCount, 3);
  CityFile city = pd_->OpenCityFile();
  EXPECT_EQ(pd_->GetCityState(city, e.TopCityOffset, settings_), "Salt Lake City, UT");
  // The records of the prefix are the run the index names.
  std::vector<std::uint16_t> run;
  // The run runs from FirstRecord to FirstRecord + RecordCount - 1, here three records; it is
  // counted in 32 bits and narrowed for ReadRecord.
  for (std::uint32_t r = e.FirstRecord; r < e.FirstRecord + e.RecordCount; ++r) run.push_back(static_cast<std::uint16_t>(r));
  EXPECT_EQ(ZipsOf(run), (std::vector<std::string>{"84101", "84107", "84111"}));
  // No ZIP code in the table starts with 842, so its entry holds none.
  EXPECT_FALSE(pd_->ZipIndex[842].HasZips());
}

// Walks a two-letter group from its CITY.IDX record, as the city search does.
std::vector<std::string> Group(PostalData& pd, const std::string& key, const TSettings& settings) {
  std::vector<std::string> names;
  // An unknown key such as "QX" gives an empty list.
  if (!pd.FindCityIndex(key)) return names;
  CityFile city = pd.OpenCityFile();
  city.Seek(pd.CityIdxRec.CityOffset);
  while (!city.AtEnd()) {
    TCityRecord rec = city.ReadRecord();
    // Names are compared upper-cased, so "Salt" matches "SA"; the first record of another pair
    // ends the group.
    if (mkdata::UpperAscii(rec.Name.substr(0, 2)) != key) break;
    names.push_back(pd.CityStateText(rec, settings));
    // Each city record is followed by a count and that many ZIP numbers; skipping them lands on
    // the next city record.
    city.SkipZips(city.ReadZipCount());
  }
  return names;
}

// Upper-cased, "DEA" sorts before "DEK", so Dearborn comes first, while by raw bytes 'K' (0x4B)
// sorts before 'a' (0x61); the two Salems follow in state order.
TEST_F(CompileReadBack, CityGroupsAreConsecutiveAndSortedByCapitals) {
  EXPECT_EQ(Group(*pd_, "SA", settings_),
            (std::vector<std::string>{"Salem, MA", "Salem, OR", "Salt Lake City, UT"}));
  EXPECT_EQ(Group(*pd_, "DE", settings_), (std::vector<std::string>{"Dearborn, MI", "DeKalb, IL"}));
  EXPECT_TRUE(Group(*pd_, "QX", settings_).empty());
  // The one-letter search starts at the first record of its letter.
  ASSERT_TRUE(pd_->FindCityIndex("S"));
  EXPECT_EQ(std::string(pd_->CityIdxRec.Prefix.data(), 2), "SA");
}

// Reads each record of the SA group with its whole ZIP list rather than skipping it, until Salt
// Lake City, whose two codes are 84101 and 84111.
TEST_F(CompileReadBack, CityRecordListsItsZipCodes) {
  ASSERT_TRUE(pd_->FindCityIndex("SA"));
  CityFile city = pd_->OpenCityFile();
  city.Seek(pd_->CityIdxRec.CityOffset);
  for (;;) {
    TCityRecord rec = city.ReadRecord();
    std::uint16_t n = city.ReadZipCount();
    std::vector<std::uint16_t> list;
    for (std::uint16_t k = 0; k < n; ++k) list.push_back(city.ReadZipNumber());
    if (rec.Name == "Salt Lake City") {
      EXPECT_EQ(ZipsOf(list), (std::vector<std::string>{"84101", "84111"}));
      return;
    }
  }
}

TEST_F(CompileReadBack, CountyBlockHoldsTheCountysZipCodes) {
  // Each county item gives its name, a state code into StateList and, in Value, its block in
  // COUNTY.IDX.
  auto it = std::find_if(pd_->CountyList.begin(), pd_->CountyList.end(),
                         [](const TCountyItem& c) { return c.Name() == "Salt Lake"; });
  ASSERT_NE(it, pd_->CountyList.end());
  // StateList lines are a state and a first digit, so only the first two characters are compared.
  EXPECT_EQ(pd_->StateList[it->StateCode()].substr(0, 2), "UT");
  ZipBlockFile idx = pd_->OpenCountyIdxFile();
  EXPECT_EQ(ZipsOf(idx.ReadBlock(it->Value)), (std::vector<std::string>{"84101", "84107", "84111"}));
}

TEST_F(CompileReadBack, AreaCodesServeZipsOrExplainThemselves) {
  // AreaIndex is indexed by area code; 801 serves all three ZIP codes of prefix 841.
  ASSERT_NE(pd_->AreaIndex[801], NoEntry);
  ZipBlockFile idx = pd_->OpenAreaIdxFile();
  EXPECT_EQ(ZipsOf(idx.ReadBlock(pd_->AreaIndex[801])), (std::vector<std::string>{"84101", "84107", "84111"}));
  EXPECT_EQ(pd_->AreaIndex[0], NoEntry) << "0 means no area code; APO gets no block";
  // 385 and 800 appear only in areas.csv, so they get no block of ZIP codes.
  EXPECT_EQ(pd_->AreaIndex[385], NoEntry);
  EXPECT_EQ(pd_->AreaIndex[800], NoEntry);

  // The ancillary file keeps every areas.csv row, ordered by area code with the two 800 rows in
  // input order; the quotes are gone, the comma stays and the empty field reads as "".
  AreaAnxillaryFile area2 = pd_->OpenAreaAnxillaryFile();
  std::vector<std::tuple<int, std::string, std::string>> lines;
  TAreaAnxillaryRecord rec;
  while (area2.Next(rec)) lines.emplace_back(rec.AreaCode, rec.Line1, rec.Line2);
  EXPECT_EQ(lines, (std::vector<std::tuple<int, std::string, std::string>>{
                       {385, "Overlay area code for 801", "Utah"},
                       {800, "Toll-free number", "Free, to the caller"},
                       {800, "Second record", ""}}));
}

TEST_F(CompileReadBack, VersionAndCheck) {
  EXPECT_EQ(pd_->DataVersionText(), "This version of the Zip Code Data was updated in October 2026.");
  // Check, run on the files read back from the directory, finds no problem in a freshly compiled
  // set.
  EXPECT_EQ(mkdata::Check(mkdata::ReadDataDir(dir_.path())), std::vector<std::string>{});
}

// Compiles the data rows as given and reversed under the same header and expects identical files,
// so the output depends only on which rows there are.
TEST(CompileOutput, SameInputGivesTheSameBytesWhateverTheRowOrder) {
  auto compile = [](const std::string& zips) {
    DataSet data;
    std::istringstream in(zips);
    mkdata::ReadCsv(in, "t.csv", data);
    return mkdata::Compile(data);
  };
  std::string text = kZips;
  std::string header = text.substr(0, text.find('\n') + 1);
  std::vector<std::string> rows;
  std::istringstream in(text.substr(header.size()));
  // getline drops each newline, so it is added back; the last row of kZips ends in one as well, so
  // no row changes.
  for (std::string line; std::getline(in, line);) rows.push_back(line + "\n");
  std::reverse(rows.begin(), rows.end());
  std::string reversed = header;
  for (const auto& r : rows) reversed += r;
  EXPECT_EQ(compile(text), compile(reversed));
}

// After writing, only "orvex", the data link and the set it names are left, so the older layout's
// loose CITY.DAT is gone.
TEST(WriteDataDir, ReplacesAnOldDataSetAndLeavesNoTemporaryFiles) {
  TempDir dir;
  std::ofstream(dir.path() / "CITY.DAT") << "old";  // the older layout: files in the directory itself
  std::ofstream(dir.path() / "orvex") << "the program";
  mkdata::DataFiles files{{"CITY.DAT", "new"}, {"STATE.DAT", "UT8\r\n"}};
  mkdata::WriteDataDir(files, dir.path());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  // The link target is a plain name inside the directory, beginning "data.".
  const std::string set = std::filesystem::read_symlink(dir.path() / "data");
  EXPECT_EQ(names, (std::vector<std::string>{"data", set, "orvex"}));
  EXPECT_EQ(set.rfind("data.", 0), 0u);
  EXPECT_EQ(mkdata::ReadDataDir(dir.path())["CITY.DAT"], "new");
}

// With a real directory at "data", the link cannot be replaced: WriteDataDir throws, and the loose
// AREA.DAT and the empty directory are all that stay.
TEST(WriteDataDir, TouchesNothingWhenTheLinkCannotBeReplaced) {
  TempDir dir;
  std::ofstream(dir.path() / "AREA.DAT") << "old";
  std::filesystem::create_directory(dir.path() / "data");
  mkdata::DataFiles files{{"AREA.DAT", "new"}, {"CITY.DAT", "new"}};
  EXPECT_THROW(mkdata::WriteDataDir(files, dir.path()), std::runtime_error);
  std::ifstream area(dir.path() / "AREA.DAT");
  std::string content((std::istreambuf_iterator<char>(area)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "old");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "data"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2u) << "no temporary directory is left behind";
}

}  // namespace
}  // namespace orvex
