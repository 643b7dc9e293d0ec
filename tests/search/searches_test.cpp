/*
 * Tests the five searches of TSearches (ZIP, city, city within one state, county, area code)
 * against a data directory built from SampleData. The fixture copies the builder per test and
 * writes it to a temporary directory on the first Run, so a test that changes the builder must do
 * so before that first Run. Each Run clears the record of opened files, calls one search, and
 * takes a snapshot of the answer list: box and controls flags, label and item texts. Table-driven
 * tests compare these snapshots with Check, including the exact files each search opened. FatalOf
 * turns a thrown FatalDataError into its message text.
 */
#include <gtest/gtest.h>

#include "data/errors.h"
#include "data/messages.h"
#include "search/sample_data.h"
#include "search/searches.h"

namespace orvex {
namespace {

using namespace orvex::testing;

// Snapshot of the AnswerList right after one search, so later searches on the same list don't
// disturb the checked values.
struct Result {
  bool box = false;
  bool controls = false;
  std::string label;
  std::vector<std::string> items;
};

// Picks which TSearches method Run calls.
enum Mode { Zip, City, State, County, Area };

class SearchTest : public ::testing::Test {
 protected:
  // Each test gets its own copy of the sample builder, so additions made in one test don't reach
  // another.
  SearchTest() : b_(SampleData()) {
    settings_.ShowCurrentTime = false;  // the plain line: ZIP, city-state, county, area code
  }

  // The order matters: files are written before PostalData reads them, and list_ is reset before
  // TSearches is given it. The open hook is installed only after LoadInData, so opened_ holds
  // files opened by searches, not by loading.
  void Load() {
    b_.Write(dir_.path());
    data_ = std::make_unique<PostalData>(dir_.path());
    data_->LoadInData();
    list_ = AnswerList{};
    search_ = std::make_unique<TSearches>(*data_, list_);
    data_->OnFileOpen = [this](std::string_view name) { opened_.emplace_back(name); };
  }

  // Loads lazily, so builder changes made after the first Run are not seen unless Load or another
  // loader runs again.
  Result Run(Mode mode, std::string_view text) {
    if (!data_) Load();
    // Cleared so each case checks only the files opened by its own search.
    opened_.clear();
    switch (mode) {
      case Zip: search_->SearchTheZip(text, settings_); break;
      case City: search_->SearchTheCity(text, settings_); break;
      case State: search_->SearchTheCityWithState(text, settings_); break;
      case County: search_->SearchTheCounty(text, settings_); break;
      case Area: search_->SearchTheArea(text, settings_); break;
    }
    Result r{list_.AnswerBoxShown(), list_.OutputControlsShown(), list_.Label, {}};
    for (const TAnswerItem& item : list_.Items()) r.items.push_back(item.Text);
    return r;
  }

  // Only FatalDataError is caught; any other exception fails the test. A single message is
  // returned as is, several collapse to one fixed text, and a search that throws nothing gives "no
  // error".
  std::string FatalOf(Mode mode, std::string_view text) {
    try {
      Run(mode, text);
    } catch (const FatalDataError& e) {
      return e.messages().size() == 1 ? e.messages()[0] : "several messages";
    }
    return "no error";
  }

  // Record numbers of the current answer lines, in display order.
  std::vector<std::uint32_t> Numbers() const {
    std::vector<std::uint32_t> out;
    for (const TAnswerItem& item : list_.Items()) out.push_back(item.Number);
    return out;
  }

  // Declared before data_, so the directory outlives the PostalData that reads from it when the
  // fixture is destroyed.
  TempDir dir_;
  DataDirBuilder b_;
  std::unique_ptr<PostalData> data_;
  AnswerList list_;
  std::unique_ptr<TSearches> search_;
  TSettings settings_;
  std::vector<std::string> opened_;
};

using Lines = std::vector<std::string>;

// One table row: the typed text, the expected flags, label, item texts and the exact list of
// opened files.
struct Case {
  const char* text;
  bool box, controls;
  const char* label;  // nullptr: not checked (the area stays hidden)
  Lines items;
  std::vector<std::string> opened;
};

// The trace names the typed text, so a failure in a table loop shows which row broke. The opened
// files are compared even when the label is null.
void Check(SearchTest& t, Mode mode, const Case& c, const Result& r, const std::vector<std::string>& opened) {
  SCOPED_TRACE(std::string("text \"") + c.text + "\"");
  EXPECT_EQ(r.box, c.box);
  EXPECT_EQ(r.controls, c.controls);
  if (c.label) {
    EXPECT_EQ(r.label, c.label);
    EXPECT_EQ(r.items, c.items);
  }
  EXPECT_EQ(opened, c.opened);
  (void)t;
  (void)mode;
}

// Expected for searches that open no data file at all.
const std::vector<std::string> kNone;
const std::vector<std::string> kCityZip = {"CITY.DAT", "ZIPCODE.DAT"};

// One digit lists states, two digits list cities per three-digit prefix from CITY.DAT, three to
// five digits list ZIP lines. "850" and "85012" reach the ZIP stage yet open no file, while
// "84103" opens both files and finds nothing.
TEST_F(SearchTest, ByZipCode) {
  const Case cases[] = {
      {"", false, false, nullptr, {}, kNone},
      {"8", true, false, "Potential States", {"Colorado", "Utah"}, kNone},
      {"0", true, false, "Potential States", {"New York"}, kNone},
      {"5", true, false, "Potential States", {}, kNone},
      {"84", true, false, "Cities With Most Zip Codes In Area",
       {"840 Sandy, UT", "841 Salt Lake City, UT", "846 Provo, UT"}, {"CITY.DAT"}},
      {"00", true, false, "Cities With Most Zip Codes In Area", {"005 Holtsville, NY"}, {"CITY.DAT"}},
      {"99", true, false, "Cities With Most Zip Codes In Area", {}, {"CITY.DAT"}},
      {"841", true, true, "Possible Cities",
       {"84101 Salt Lake City, UT (Salt Lake) (801)", "84102 Salt Lake City, UT (Salt Lake) (801)",
        "84111 Salt Lake City, UT (Salt Lake) (801)"},
       kCityZip},
      {"8410", true, true, "Possible Cities",
       {"84101 Salt Lake City, UT (Salt Lake) (801)", "84102 Salt Lake City, UT (Salt Lake) (801)"}, kCityZip},
      {"84101", true, true, "Possible Cities", {"84101 Salt Lake City, UT (Salt Lake) (801)"}, kCityZip},
      {"84103", true, true, "Possible Cities", {"No matching zip codes found."}, kCityZip},
      {"005", true, true, "Possible Cities",
       {"00501 Holtsville, NY (Suffolk) (631)", "00544 Holtsville, NY (Suffolk) (631)"}, kCityZip},
      {"850", true, true, "Possible Cities", {"No matching zip codes found."}, kNone},
      {"85012", true, true, "Possible Cities", {"No matching zip codes found."}, kNone},
  };
  // All rows share one loaded data set; only opened_ is reset between them.
  for (const Case& c : cases) {
    const Result r = Run(Zip, c.text);
    Check(*this, Zip, c, r, opened_);
  }
}

// The stored records for the 841 prefix are reversed before the first Run, so the ZIP-sorted lines
// must carry record numbers in the opposite of storage order.
TEST_F(SearchTest, ZipLinesCarryRecordNumbersInZipOrder) {
  b_.ReverseZipOrderWithinPrefix();
  Run(Zip, "841");
  EXPECT_EQ(Numbers(), (std::vector<std::uint32_t>{b_.RecordOf("84101"), b_.RecordOf("84102"), b_.RecordOf("84111")}));
  // Confirms the reversal took effect; without it the order check above would prove nothing.
  EXPECT_GT(b_.RecordOf("84101"), b_.RecordOf("84111"));  // stored the other way round
}

// County and area code parts can be switched off, the time zone name added, and caps applied to
// cities, counties and state names, including the one-digit state list.
TEST_F(SearchTest, ZipLineDisplaySwitches) {
  settings_.ShowCounty = settings_.ShowAreaCode = false;
  EXPECT_EQ(Run(Zip, "84101").items, Lines{"84101 Salt Lake City, UT"});
  settings_.ShowTimeZone = true;
  EXPECT_EQ(Run(Zip, "84101").items, Lines{"84101 Salt Lake City, UT (MST)"});
  // Defaults turn the current time back on, so it is switched off again here to keep the lines
  // comparable.
  settings_ = TSettings{};
  settings_.ShowCurrentTime = false;
  settings_.CitiesInCaps = settings_.CountiesInCaps = settings_.StatesInCaps = true;
  EXPECT_EQ(Run(Zip, "84101").items, Lines{"84101 SALT LAKE CITY, UT (SALT LAKE) (801)"});
  EXPECT_EQ(Run(Zip, "8").items, (Lines{"COLORADO", "UTAH"}));

  // The current time comes from the given clock, once per search.
  settings_ = TSettings{};
  // ShowCurrentTime is left at its default here, so each line ends with the DoTime text for the
  // data's time zone byte.
  settings_.ShowTimeZone = true;
  const auto noon = std::chrono::sys_days{std::chrono::year{2026} / 1 / 15} + std::chrono::hours{12};
  int calls = 0;
  // The counter proves the three lines of "841" share one clock reading.
  search_->Clock = [&] {
    ++calls;
    return noon;
  };
  EXPECT_EQ(Run(Zip, "841").items[0],
            "84101 Salt Lake City, UT (Salt Lake) (801)" + DoTime(0x85, settings_, noon));
  // One call for a search with three lines.
  EXPECT_EQ(calls, 1);

  // Each search shows its own moment and the display switches of its own
  // call, however the lines of one search share their time texts.
  const auto later = noon + std::chrono::hours{3} + std::chrono::minutes{30};
  // A moment three and a half hours later, run once with the zone name shown and once without.
  search_->Clock = [&] { return later; };
  for (bool zoneName : {true, false}) {
    settings_.ShowTimeZone = zoneName;
    const Lines lines = Run(Zip, "841").items;
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
      EXPECT_TRUE(line.ends_with("(801)" + DoTime(0x85, settings_, later))) << line;
    }
  }
  // Guards against a vacuous test: if both moments gave the same text, the suffix checks could not
  // tell them apart.
  EXPECT_NE(DoTime(0x85, settings_, later), DoTime(0x85, settings_, noon)) << "the two moments must differ";
}

// A set behind the link is read from a mapping of its files: the same lines as
// read through the buffer, and a file cut short is as corrupt as ever.
TEST_F(SearchTest, SetBehindTheLinkAnswersAlike) {
  // Each mode and each stage (state or city list, names, ZIP lines, area notes) is covered, all
  // read first from the plain directory.
  const std::vector<std::pair<Mode, std::string>> inputs = {
      {Zip, "84"}, {Zip, "841"}, {Zip, "84101"}, {City, "sa"}, {City, "salt"},
      {State, "s"}, {County, "sal"}, {County, "s"}, {Area, "801"}, {Area, "907"}};
  // Answers from the plain directory, the reference for the linked set.
  std::vector<Result> inPlace;
  for (const auto& [mode, text] : inputs) inPlace.push_back(Run(mode, text));

  // The files as orvex-mkdata puts them in use: a set of their own behind the link.
  auto loadLinked = [this](const TempDir& dir) {
    // The relative symlink "data" points at the sibling "data.1", and PostalData is given the
    // parent directory.
    b_.WriteWithManifest(dir.path() / "data.1");
    std::filesystem::create_directory_symlink("data.1", dir.path() / "data");
    data_ = std::make_unique<PostalData>(dir.path());
    data_->LoadInData();
    // search_ is rebuilt because the old one was bound to the replaced PostalData; list_ is kept.
    search_ = std::make_unique<TSearches>(*data_, list_);
  };
  TempDir linked;
  loadLinked(linked);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Result r = Run(inputs[i].first, inputs[i].second);
    EXPECT_EQ(r.items, inPlace[i].items) << inputs[i].second;
    EXPECT_EQ(r.label, inPlace[i].label) << inputs[i].second;
  }

  // ZIPCODE.DAT one byte short, in a set of its own (a manifest would refuse
  // a changed file): the last record is cut.
  b_.AddCityWithRecords("Sagebrush", kUT, {static_cast<std::uint16_t>(b_.Files().at("ZIPCODE.DAT").size() / 13 - 1)});
  std::string zips = b_.Files().at("ZIPCODE.DAT");
  // Dropping one byte leaves 13·n−1 bytes, so record n−1 is incomplete.
  zips.pop_back();
  b_.SetFile("ZIPCODE.DAT", zips);
  TempDir cut;
  loadLinked(cut);
  // "sag" reaches the ZIP stage for Saguache and Sagebrush, and reading the cut record is fatal.
  EXPECT_EQ(FatalOf(City, "sag"), msg::ZipFileCorrupt);
}

// Military and island places without a county or an area code: the part is
// left out, in every kind of search, whatever the display switches say.
TEST_F(SearchTest, MissingCountyOrAreaCodeIsLeftOutOfTheLine) {
  // AddState returns the new state's index, used below as its code.
  const int ae = b_.AddState("AE0");
  const int mh = b_.AddState("MH9");
  // A county with an empty name, which the line must leave out.
  const int noCounty = b_.AddCounty("", ae);
  const int majuro = b_.AddCounty("Majuro", mh);
  b_.AddCity("APO", ae, {{"09001", static_cast<std::uint16_t>(noCounty), 0, 0}});
  // Area code 0 is left out as well as the out-of-range county.
  b_.AddCity("Ebeye", mh, {{"96970", 99, 0, 0x18}});  // county number beyond the list
  b_.AddCity("Majuro", mh, {{"96960", static_cast<std::uint16_t>(majuro), 0, 0x18}});
  // Keeps the area code while the county is left out.
  b_.AddCity("Wake Island", mh, {{"96898", 99, 808, 0x18}});
  settings_.ShowCounty = settings_.ShowAreaCode = true;
  const struct {
    Mode mode;
    const char* text;
    Lines items;
  } cases[] = {
      {Zip, "09001", {"09001 APO, AE"}},
      {City, "APO", {"09001 APO, AE"}},
      {Zip, "96970", {"96970 Ebeye, MH"}},
      {Zip, "96960", {"96960 Majuro, MH (Majuro)"}},
      {County, "MAJURO", {"96960 Majuro, MH (Majuro)"}},
      {Zip, "96898", {"96898 Wake Island, MH (808)"}},
      {Zip, "84101", {"84101 Salt Lake City, UT (Salt Lake) (801)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Run(c.mode, c.text).items, c.items);
  }
  // With the time zone shown, a zone byte of 0 still adds nothing to the line.
  settings_.ShowTimeZone = true;
  EXPECT_EQ(Run(Zip, "09001").items, Lines{"09001 APO, AE"});
}

// "84201 " is 6 characters and the name alone is 250, so the cut falls inside the name: 6 + 249
// Q's make the 255 characters.
TEST_F(SearchTest, AnswerLinesAreCutAt255) {
  b_.AddCity(std::string(250, 'Q'), kUT, {{"84201", kSaltLake, 801, 0x85}});
  const Lines items = Run(Zip, "84201").items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].size(), 255u);
  EXPECT_EQ(items[0].substr(0, 8), "84201 QQ");
}

// One letter shows nothing, two letters list city names with their states, three or more list ZIP
// lines. "qx" and "qxz" open only CITY.IDX because the index has no entry for them.
TEST_F(SearchTest, ByCity) {
  const std::vector<std::string> idxCity = {"CITY.IDX", "CITY.DAT"};
  const std::vector<std::string> idxZipCity = {"CITY.IDX", "ZIPCODE.DAT", "CITY.DAT"};
  const Case cases[] = {
      {"", false, false, nullptr, {}, kNone},
      {"s", false, false, nullptr, {}, kNone},
      {"qx", true, false, "Possible Cities", {"No matching cities found."}, {"CITY.IDX"}},
      {"sa", true, false, "Possible Cities",
       {"Saguache, CO", "Salem, OR", "Salem, UT", "Salina, UT", "Salt Lake City, UT", "Saltair, UT",
        "San Diego, CA", "Sandy, UT"},
       idxCity},
      {"SAL", true, true, "Possible Zip Codes",
       {"84101 Salt Lake City, UT (Salt Lake) (801)", "84102 Salt Lake City, UT (Salt Lake) (801)",
        "84111 Salt Lake City, UT (Salt Lake) (801)", "84653 Salem, UT (Utah) (801)",
        "84654 Salina, UT (Utah) (435)", "97301 Salem, OR (Marion) (503)", "97302 Salem, OR (Marion) (503)"},
       idxZipCity},
      // Saguache and Salem come before San Diego in the group and are passed over.
      {"san", true, true, "Possible Zip Codes",
       {"84070 Sandy, UT (Salt Lake) (801)", "84090 Sandy, UT (Salt Lake) (801)",
        "84091 Sandy, UT (Salt Lake) (801)", "84092 Sandy, UT (Salt Lake) (801)",
        "92101 San Diego, CA (San Diego) (619)", "92102 San Diego, CA (San Diego) (619)"},
       idxZipCity},
      {"SALT L", true, true, "Possible Zip Codes",
       {"84101 Salt Lake City, UT (Salt Lake) (801)", "84102 Salt Lake City, UT (Salt Lake) (801)",
        "84111 Salt Lake City, UT (Salt Lake) (801)"},
       idxZipCity},
      {"saltair", true, true, "Possible Zip Codes", {"No matching cities found."}, idxZipCity},  // N = 0
      {"Salt Lake City West", true, true, "Possible Zip Codes", {"No matching cities found."}, idxZipCity},
      {"qxz", true, true, "Possible Zip Codes", {"No matching cities found."}, {"CITY.IDX"}},
  };
  for (const Case& c : cases) {
    const Result r = Run(City, c.text);
    Check(*this, City, c, r, opened_);
  }
}

// Load runs first because search_ must exist before StateComboText is set.
TEST_F(SearchTest, ByCityInOneState) {
  settings_.AllState = false;
  Load();
  search_->StateComboText = "OR";
  EXPECT_EQ(Run(City, "sa").items, Lines{"Salem, OR"});
  EXPECT_EQ(Run(City, "sal").items, (Lines{"97301 Salem, OR (Marion) (503)", "97302 Salem, OR (Marion) (503)"}));
  search_->StateComboText = "NY";  // CITY.IDX has SA, but no New York city
  EXPECT_EQ(Run(City, "sa").items, Lines{"No matching cities found."});
  search_->StateComboText = "";  // no state chosen yet: nothing matches
  EXPECT_EQ(Run(City, "sa").items, Lines{"No matching cities found."});
  // An empty combo text leaves no state selected.
  EXPECT_EQ(search_->SelectedState, "");
  search_->StateComboText = "OR";
  settings_.AllState = true;  // the chosen state counts only while the filter is on
  EXPECT_EQ(Run(City, "sa").items.size(), 8u);
}

// The abbreviation is matched without regard to case, and NY maps to both of its state codes.
TEST_F(SearchTest, ByState) {
  Load();
  EXPECT_FALSE(search_->SetStateAbbreviation("XX"));
  EXPECT_TRUE(search_->SetStateAbbreviation("ny"));
  EXPECT_EQ(search_->StateCodes, (std::vector<int>{kNY0, kNY1}));
  EXPECT_EQ(search_->StateCodeCount(), 2);

  // Cities under either New York code.
  EXPECT_EQ(Run(State, "h").items, Lines{"Holtsville, NY"});
  EXPECT_EQ(Run(State, "b").items, Lines{"Brooklyn, NY"});
  // In the state search, two letters already give ZIP lines.
  EXPECT_EQ(Run(State, "al").items, Lines{"12201 Albany, NY (Albany) (518)"});

  // The table checks Utah only: one letter lists its cities, two or more list its ZIP lines in ZIP
  // order.
  ASSERT_TRUE(search_->SetStateAbbreviation("UT"));
  const std::vector<std::string> zipCity = {"CITY.IDX", "ZIPCODE.DAT", "CITY.DAT"};
  const Case cases[] = {
      {"", false, false, nullptr, {}, kNone},
      {"s", true, false, "Possible Cities",
       {"Salem, UT", "Salina, UT", "Salt Lake City, UT", "Saltair, UT", "Sandy, UT"}, zipCity},
      {"sa", true, true, "Possible Zip Codes",  // ZIP lines, so not "Possible Cities"
       {"84070 Sandy, UT (Salt Lake) (801)", "84090 Sandy, UT (Salt Lake) (801)",
        "84091 Sandy, UT (Salt Lake) (801)", "84092 Sandy, UT (Salt Lake) (801)",
        "84101 Salt Lake City, UT (Salt Lake) (801)", "84102 Salt Lake City, UT (Salt Lake) (801)",
        "84111 Salt Lake City, UT (Salt Lake) (801)", "84653 Salem, UT (Utah) (801)",
        "84654 Salina, UT (Utah) (435)"},
       zipCity},
      {"salem", true, true, "Possible Zip Codes", {"84653 Salem, UT (Utah) (801)"}, zipCity},
      {"d", true, false, "Possible Cities", {"No matching cities found."}, zipCity},  // Denver is in CO
      {"z", true, false, "Possible Cities", {"No matching cities found."}, {"CITY.IDX"}},
  };
  for (const Case& c : cases) {
    const Result r = Run(State, c.text);
    Check(*this, State, c, r, opened_);
  }
}

// One or two letters list county names with their states and open no file; three or more give ZIP
// lines and open COUNTY.IDX, CITY.DAT and ZIPCODE.DAT. "mar" covers both Marion counties.
TEST_F(SearchTest, ByCounty) {
  const std::vector<std::string> three = {"COUNTY.IDX", "CITY.DAT", "ZIPCODE.DAT"};
  const Case cases[] = {
      {"", false, false, nullptr, {}, kNone},
      {"s", true, false, "Possible Counties", {"Saguache, CO", "Salt Lake, UT", "San Diego, CA", "Suffolk, NY"}, kNone},
      {"ma", true, false, "Possible Counties", {"Marion, AL", "Marion, OR"}, kNone},
      {"qq", true, false, "Possible Counties", {"No matching counties found."}, kNone},
      {"mar", true, true, "Possible Zip Codes",
       {"35570 Hamilton, AL (Marion) (205)", "97301 Salem, OR (Marion) (503)", "97302 Salem, OR (Marion) (503)"},
       three},
      {"salt lake", true, true, "Possible Zip Codes",
       {"84070 Sandy, UT (Salt Lake) (801)", "84090 Sandy, UT (Salt Lake) (801)",
        "84091 Sandy, UT (Salt Lake) (801)", "84092 Sandy, UT (Salt Lake) (801)",
        "84101 Salt Lake City, UT (Salt Lake) (801)", "84102 Salt Lake City, UT (Salt Lake) (801)",
        "84111 Salt Lake City, UT (Salt Lake) (801)"},
       three},
      {"marionx", true, true, "Possible Zip Codes", {"No matching counties found."}, three},
  };
  for (const Case& c : cases) {
    const Result r = Run(County, c.text);
    Check(*this, County, c, r, opened_);
  }
}

// The sample has seven states, indexes 0 to 6; the loop adds "ZZ" states until one gets index 82,
// so WY becomes 83.
TEST_F(SearchTest, CountyTextLongerThanTheNameNeverReachesTheStateCode) {
  // State code 83 is the byte 'S': typed "tetons" must not match "Teton" + 'S'.
  while (b_.AddState("ZZ") < 82) {
  }
  const int wy = b_.AddState("WY");
  ASSERT_EQ(wy, 'S');
  const int teton = b_.AddCounty("Teton", wy);
  b_.AddCity("Jackson", wy, {{"83001", static_cast<std::uint16_t>(teton), 307, 0x85}});
  EXPECT_EQ(Run(County, "te").items, Lines{"Teton, WY"});
  EXPECT_EQ(Run(County, "teton").items, Lines{"83001 Jackson, WY (Teton) (307)"});
  EXPECT_EQ(Run(County, "tetons").items, Lines{"No matching counties found."});
  EXPECT_EQ(Run(County, "TETONS").items, Lines{"No matching counties found."});
}

// The county search keeps the county part in its ZIP lines even with ShowCounty off, and applies
// CountiesInCaps to both the name list and the lines. "ham" matches only a city name, so nothing
// is found.
TEST_F(SearchTest, ByCountyCountyPartAlwaysShownAndStateFilter) {
  settings_.ShowCounty = false;
  settings_.CountiesInCaps = true;
  EXPECT_EQ(Run(County, "ham").items, Lines{"No matching counties found."});
  EXPECT_EQ(Run(County, "sag").items, Lines{"81149 Saguache, CO (SAGUACHE) (719)"});
  EXPECT_EQ(Run(County, "sa").items, (Lines{"SAGUACHE, CO", "SALT LAKE, UT", "SAN DIEGO, CA"}));

  // With the filter on, only Oregon's Marion is listed; with no state chosen, both stages find
  // nothing.
  settings_ = TSettings{};
  settings_.ShowCurrentTime = false;
  settings_.AllState = false;
  search_->StateComboText = "OR";
  EXPECT_EQ(Run(County, "ma").items, Lines{"Marion, OR"});
  EXPECT_EQ(Run(County, "mar").items, (Lines{"97301 Salem, OR (Marion) (503)", "97302 Salem, OR (Marion) (503)"}));
  search_->StateComboText = "";
  EXPECT_EQ(Run(County, "ma").items, Lines{"No matching counties found."});
  EXPECT_EQ(Run(County, "mar").items, Lines{"No matching counties found."});
}

// Fewer than three characters show nothing. 801 lists its ZIP lines in ZIP order and leaves out
// Salina, whose code is 435. Codes with no ZIP block show their AREA2.DAT lines sorted, an empty
// second line included. Text that is not three plain digits opens no file.
TEST_F(SearchTest, ByAreaCode) {
  const std::vector<std::string> zipIdxCity = {"ZIPCODE.DAT", "AREA.IDX", "CITY.DAT"};
  const Case cases[] = {
      {"", false, false, nullptr, {}, kNone},
      {"8", false, false, nullptr, {}, kNone},
      {"80", false, false, nullptr, {}, kNone},
      {"801", true, true, "Possible Zip Codes",
       {"84070 Sandy, UT (Salt Lake) (801)", "84090 Sandy, UT (Salt Lake) (801)",
        "84091 Sandy, UT (Salt Lake) (801)", "84092 Sandy, UT (Salt Lake) (801)",
        "84101 Salt Lake City, UT (Salt Lake) (801)", "84102 Salt Lake City, UT (Salt Lake) (801)",
        "84111 Salt Lake City, UT (Salt Lake) (801)", "84601 Provo, UT (Utah) (801)",
        "84604 Provo, UT (Utah) (801)", "84653 Salem, UT (Utah) (801)"},
       zipIdxCity},
      {"907", true, true, "Possible Zip Codes",
       {"A second record", "Alaska: all of the state", "for the same code", "Served by no ZIP code in this data"},
       {"AREA2.DAT"}},
      {"800", true, true, "Possible Zip Codes", {"", "Toll free"}, {"AREA2.DAT"}},
      {"999", true, true, "Possible Zip Codes", {"No matching area codes found."}, {"AREA2.DAT"}},
      {"8a1", true, true, "Possible Zip Codes", {"No matching area codes found."}, kNone},
      {"-01", true, true, "Possible Zip Codes", {"No matching area codes found."}, kNone},
      {"0x1", true, true, "Possible Zip Codes", {"No matching area codes found."}, kNone},
      {"+80", true, true, "Possible Zip Codes", {"No matching area codes found."}, kNone},
  };
  for (const Case& c : cases) {
    const Result r = Run(Area, c.text);
    Check(*this, Area, c, r, opened_);
  }
  // With the state filter on and set to California, all ten Utah lines still appear.
  settings_.AllState = false;  // the state choice plays no part
  search_->StateComboText = "CA";
  EXPECT_EQ(Run(Area, "801").items.size(), 10u);
}

TEST_F(SearchTest, AreaBlockWithNoZipCodes) {
  // A block of zero ZIP codes is appended, and the 555 record points at its first byte: the file
  // size minus those two bytes.
  b_.AppendToFile("AREA.IDX", U16(0));
  b_.AddAreaRecord(555, static_cast<std::uint32_t>(b_.Files().at("AREA.IDX").size()) - 2);
  // The note is not shown, because 555 has a block, even though it is empty.
  b_.AddAreaNote(555, "Not shown", "either");
  EXPECT_EQ(Run(Area, "555").items, Lines{"No matching area codes found."});
}

// Data is loaded while all files exist; the searches then find the removed files missing only when
// they open them, and each failure names the missing file's path.
TEST_F(SearchTest, DamagedOrMissingFilesAreFatal) {
  Load();
  b_.RemoveFile("CITY.IDX");
  b_.RemoveFile("COUNTY.IDX");
  b_.RemoveFile("AREA.IDX");
  b_.RemoveFile("AREA2.DAT");
  b_.Write(dir_.path());
  auto missing = [&](std::string_view notFound, const char* name) {
    return testing::MissingFileMessage(notFound, dir_.path() / name);
  };
  EXPECT_EQ(FatalOf(City, "sa"), missing(msg::CityIdxNotFound, "CITY.IDX"));
  EXPECT_EQ(FatalOf(State, "s"), missing(msg::CityIdxNotFound, "CITY.IDX"));
  EXPECT_EQ(FatalOf(County, "mar"), missing(msg::CountyIdxNotFound, "COUNTY.IDX"));
  // Two letters list county names from loaded data and open no file.
  EXPECT_EQ(FatalOf(County, "ma"), "no error");  // names only: COUNTY.IDX not needed
  EXPECT_EQ(FatalOf(Area, "801"), missing(msg::AreaIdxNotFound, "AREA.IDX"));
  EXPECT_EQ(FatalOf(Area, "907"), missing(msg::AreaAnxNotFound, "AREA2.DAT"));
}

TEST_F(SearchTest, CityIndexPointingBeyondCityFile) {
  // One "SA" entry whose 32-bit offset, 1 << 24 = 16,777,216, lies far past the end of CITY.DAT.
  b_.SetFile("CITY.IDX", U8(2) + "SA" + U32(1u << 24));
  EXPECT_EQ(FatalOf(City, "sa"), msg::CityIdxCorrupt);
  // The three-letter search reads through the same index entry, so it fails the same way.
  EXPECT_EQ(FatalOf(City, "sal"), msg::CityIdxCorrupt);
}

TEST_F(SearchTest, RecordNumberBeyondZipFile) {
  // Record 60000 is past the end of the sample ZIPCODE.DAT.
  b_.AddCityWithRecords("Sagebrush", kUT, {60000});
  EXPECT_EQ(FatalOf(City, "sag"), msg::ZipFileCorrupt);
  EXPECT_EQ(FatalOf(City, "sa"), "no error");  // the two-letter list reads no ZIP record
}

}  // namespace
}  // namespace orvex
