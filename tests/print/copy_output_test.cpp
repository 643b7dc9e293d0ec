/*
 * Tests how copying and printing pick answer lines and turn them into text. ChooseLinesToWrite
 * decides between the selected lines and all lines, or stops, and shows its questions and errors
 * through a recording message-box platform that hands back queued answers. BuildOutputText expands
 * a format for each chosen line from the record that line names, with the capitals in TSettings,
 * and ends each expansion with CR LF. ClipboardText then turns those CR LF ends into bare line
 * feeds. The fixture builds a small data directory, writes it to a temporary folder and loads it,
 * so a test must change the builder before calling Load.
 */
#include "print/copy_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/errors.h"
#include "data/messages.h"
#include "platform/test/recording_platform.h"
#include "support/datadir_builder.h"

namespace orvex {
namespace {

using platform::BoxAnswer;
using platform::BoxButtons;
using platform::test::RecordingMessageBoxes;
using testing::DataDirBuilder;
using testing::TempDir;
using testing::ZipSpec;

// A ZIP answer line carries the record number its place is read from; Note builds an explanatory
// line with no record, so it stands for no place.
TOutputLine Zip(std::string text, std::uint32_t record, bool selected = false) {
  return {std::move(text), record, selected};
}
TOutputLine Note(std::string text, bool selected = false) { return {std::move(text), std::nullopt, selected}; }

// The result is true for all items, false for the selected lines only, and nullopt when nothing is
// to be written.
TEST(CopyOrPrintStart, DecidesWhichLinesAreMeantOrTellsWhyNot) {
  struct Case {
    const char* name;
    std::vector<TOutputLine> lines;
    bool print;
    std::vector<BoxAnswer> answers;
    std::optional<bool> allItems;
    std::vector<std::string> boxes;  // "caption: text"
  };
  // A single line counts as all items without a question. With two unselected lines the Notice
  // asks first, and Yes gives true. For an empty list even Yes leads to the Error box, because
  // there is no ZIP line to write.
  const Case cases[] = {
      {"no match line", {Note("No matching counties found.")}, false, {}, std::nullopt,
       {"Error: No matching data was found to Copy."}},
      {"no match line, print", {Note("No matching cities found.")}, true, {}, std::nullopt,
       {"Error: No matching data was found to Print."}},
      {"one line, unselected", {Zip("84101 Salt Lake City, UT", 0)}, true, {}, true, {}},
      {"some selected", {Zip("a", 0), Zip("b", 1, true), Zip("c", 2)}, false, {}, false, {}},
      {"none selected, No", {Zip("a", 0), Zip("b", 1)}, true, {BoxAnswer::No}, std::nullopt,
       {"Notice: No items have been selected.  Would you like to Print all items?"}},
      {"none selected, Yes", {Zip("a", 0), Zip("b", 1)}, false, {BoxAnswer::Yes}, true,
       {"Notice: No items have been selected.  Would you like to Copy all items?"}},
      {"only explanatory lines selected", {Note("Area code 800 is toll free", true), Zip("b", 1)}, false, {},
       std::nullopt, {"Error: The chosen lines hold no Zip Codes to Copy."}},
      {"a single explanatory line", {Note("See also 385")}, true, {}, std::nullopt,
       {"Error: The chosen lines hold no Zip Codes to Print."}},
      {"empty list, Yes", {}, true, {BoxAnswer::Yes}, std::nullopt,
       {"Notice: No items have been selected.  Would you like to Print all items?",
        "Error: The chosen lines hold no Zip Codes to Print."}},
  };
  for (const auto& c : cases) {
    RecordingMessageBoxes boxes;
    // The queued answers are handed out in order, one to each box that asks.
    boxes.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(ChooseLinesToWrite(c.lines, c.print, boxes), c.allItems) << c.name;
    std::vector<std::string> shown;
    for (const auto& b : boxes.shown) {
      shown.push_back(b.caption + ": " + b.text);
      // Notice boxes ask Yes or No, every Error box has only Ok, and all boxes belong to the main
      // window.
      EXPECT_EQ(b.buttons, b.caption == "Notice" ? BoxButtons::YesNo : BoxButtons::Ok) << c.name;
      EXPECT_EQ(b.owner, platform::BoxOwner::MainWindow) << c.name;
    }
    EXPECT_EQ(shown, c.boxes) << c.name;
  }
}

// A line counts as a ZIP answer only when it starts with five digits followed by a blank. "84101"
// alone, four or six digits, or a letter among the first five all fail.
TEST(CopyOrPrintStart, OnlyZipAnswerLinesStandForARecord) {
  for (const char* yes : {"84101 Salt Lake City, UT", "00501 Holtsville, NY Suffolk 631"})
    EXPECT_TRUE(IsZipAnswerText(yes)) << yes;
  for (const char* no : {"", "84101", "8410 Salt Lake", "841012 x", "800 Toll free numbers", "Area code 385 overlays 801",
                         "No matching Zip Codes found.", "a4101 Salt"})
    EXPECT_FALSE(IsZipAnswerText(no)) << no;
}

// Ten ZIP codes in two cities of two states.
class CopyOutput : public ::testing::Test {
 protected:
  // The counties are added in the order Salt Lake, then Kings, so the county numbers 0 and 1 in
  // the ZipSpecs point at them.
  void SetUp() override {
    const int ut = b.AddState("UT8");
    const int ny = b.AddState("NY7");
    b.AddCounty("Salt Lake", ut);
    b.AddCounty("Kings", ny);
    std::vector<ZipSpec> slc, bk;
    for (int i = 1; i <= 5; ++i) slc.push_back({"8410" + std::to_string(i), 0, 801, 0x85});
    for (int i = 1; i <= 5; ++i) bk.push_back({"1120" + std::to_string(i), 1, 718, 0x87});
    b.AddCity("Salt Lake City", ut, slc);
    b.AddCity("Brooklyn", ny, bk);
  }

  // Load writes whatever the builder holds at that moment, so tests that add places must do so
  // before calling it.
  PostalData Load() {
    b.Write(dir.path());
    PostalData data(dir.path());
    data.LoadInData();
    return data;
  }

  // The answer lines as a ZIP search would list them, in ZIP order.
  std::vector<TOutputLine> Lines() const {
    std::vector<TOutputLine> lines;
    for (const char* zip : {"11201", "11202", "11203", "11204", "11205", "84101", "84102", "84103", "84104",
                            "84105"})
      lines.push_back(Zip(std::string(zip) + " some city", b.RecordOf(zip)));
    return lines;
  }

  DataDirBuilder b;
  TempDir dir;
  TSettings settings;
};

// Indices 1, 5 and 8 are 11202, 84101 and 84104. They are written in list order, not in the order
// they were set.
TEST_F(CopyOutput, WritesExactlyTheSelectedLinesInListOrder) {
  PostalData data = Load();
  auto lines = Lines();
  lines[8].Selected = lines[1].Selected = lines[5].Selected = true;
  EXPECT_EQ(BuildOutputText(data, settings, lines, false, "[CITY], [STATE] [ZIP]"),
            "Brooklyn, NY 11202\r\nSalt Lake City, UT 84101\r\nSalt Lake City, UT 84104\r\n");

  // All items: every line, each place once, three lines per place for a
  // format with two returns.
  const std::string all = BuildOutputText(data, settings, lines, true, "[CITY]<CR>[STATE]<CR>[ZIP]");
  // With all items, ten lines times three CR LF each gives the 30 breaks counted below.
  EXPECT_TRUE(all.starts_with("Brooklyn\r\nNY\r\n11201\r\nBrooklyn\r\nNY\r\n11202\r\n")) << all;
  std::size_t breaks = 0;
  // Each search starts two bytes past the last match, so a CR LF pair is counted once.
  for (std::size_t p = all.find("\r\n"); p != std::string::npos; p = all.find("\r\n", p + 2)) ++breaks;
  EXPECT_EQ(breaks, 30u);
  EXPECT_TRUE(all.ends_with("Salt Lake City\r\nUT\r\n84105\r\n"));
}

// The clipboard gets line feeds alone; the printer keeps reading CR LF lines.
TEST(CopyOutputText, ClipboardLinesEndInALineFeedAlone) {
  struct Case {
    std::string output, clipboard;
  };
  const Case cases[] = {
      {"Brooklyn, NY 11202\r\nSalt Lake City, UT 84101\r\n", "Brooklyn, NY 11202\nSalt Lake City, UT 84101\n"},
      {"Brooklyn\r\nNY\r\n\r\n", "Brooklyn\nNY\n\n"},  // an empty expansion stays an empty line
      {"a\rb\r\n", "a\rb\n"},                              // a carriage return inside a line is its own
      {"tail\r", "tail\r"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ClipboardText(c.output), c.clipboard) << ::testing::PrintToString(c.output);
}

// The three caps settings change the city, county and long state name. The line text is already in
// capitals, but the output comes from the record.
TEST_F(CopyOutput, EveryValueOfThePlaceIsFilledWithTheCapitalsChosen) {
  PostalData data = Load();
  settings.CitiesInCaps = settings.CountiesInCaps = settings.StatesInCaps = true;
  std::vector<TOutputLine> lines = {Zip("84103 SALT LAKE CITY, UT", b.RecordOf("84103"), true)};
  EXPECT_EQ(BuildOutputText(data, settings, lines, false,
                            "[ZIP]|[CITY]|[STATE]|[LONG STATE]|[COUNTY]|[AREA CODE]|[TIME ZONE]"),
            "84103|SALT LAKE CITY|UT|UTAH|SALT LAKE|801|MST\r\n");
}

TEST_F(CopyOutput, MissingCountyAndAreaCodeExpandToEmptyText) {
  // These states and counties join the ones from SetUp because Load has not yet run. This makes
  // four counties, so Ebeye's county number 7 lies beyond the list.
  const int ae = b.AddState("AE0");
  const int mh = b.AddState("MH9");
  const int majuro = b.AddCounty("Majuro", mh);
  b.AddCounty("", ae);
  b.AddCity("APO", ae, {{"09001", 3, 0, 0}});
  b.AddCity("Ebeye", mh, {{"96970", 7, 0, 0x18}});  // county number beyond the list
  b.AddCity("Majuro", mh, {{"96960", static_cast<std::uint16_t>(majuro), 0, 0x18}});
  PostalData data = Load();
  const struct {
    const char* zip;
    const char* out;
  } cases[] = {
      {"09001", "09001|APO|AE||\r\n"},
      {"96970", "96970|Ebeye|MH||\r\n"},
      {"96960", "96960|Majuro|MH|Majuro|\r\n"},
      {"84101", "84101|Salt Lake City|UT|Salt Lake|801\r\n"},
  };
  // A county that is empty or out of range, and an area code of 0, each expand to nothing, leaving
  // the separators next to each other.
  for (const auto& c : cases) {
    EXPECT_EQ(BuildOutputText(data, settings, {Zip(c.zip, b.RecordOf(c.zip), true)}, false,
                              "[ZIP]|[CITY]|[STATE]|[COUNTY]|[AREA CODE]"),
              c.out);
  }
}

// Copy and print write names as long as their records hold them, not cut
// to the width of the answer list's old place fields.
TEST_F(CopyOutput, LongNamesAreWrittenWhole) {
  // The county name comes out whole and in capitals, since only CountiesInCaps is set.
  const int ar = b.AddState("AR6");
  const int county = b.AddCounty("Southeast Fairbanks Census Area", ar);
  b.AddCity("Little Rock Air Force Base", ar, {{"72099", static_cast<std::uint16_t>(county), 501, 0x86}});
  PostalData data = Load();
  settings.CountiesInCaps = true;
  EXPECT_EQ(BuildOutputText(data, settings, {Zip("72099", b.RecordOf("72099"), true)}, false, "[CITY]|[COUNTY]"),
            "Little Rock Air Force Base|SOUTHEAST FAIRBANKS CENSUS AREA\r\n");
}

// Selected notes are skipped even with all items chosen, so only the one ZIP line is written.
TEST_F(CopyOutput, ExplanatoryLinesAreSkippedAmongZipLines) {
  PostalData data = Load();
  std::vector<TOutputLine> lines = {Note("800 Toll free", true), Zip("11203 Brooklyn, NY", b.RecordOf("11203"), true),
                                    Note("See also 347", true)};
  EXPECT_EQ(BuildOutputText(data, settings, lines, true, "[ZIP]"), "11203\r\n");
}

// Both cases rewrite the same directory with one ZIP record pointing into a three-byte CITY.DAT.
// Offset 100000 fails when seeking there, and offset 0 fails when reading the short name, each
// with its own message.
TEST_F(CopyOutput, DamagedCityFileIsReportedWithItsMessage) {
  struct Case {
    const char* name;
    std::uint32_t cityOffset;
    std::string_view message;
  };
  for (const Case& c : {Case{"offset beyond the file", 100000, msg::CitySeekFailed},
                        Case{"record cut short", 0, msg::CityCorrupt}}) {
    DataDirBuilder broken;
    broken.AddState("UT8");
    broken.AddCounty("Salt Lake", 0);
    broken.AddCity("Ogden", 0, {{"84401", 0, 801, 5}});
    broken.Write(dir.path());
    broken.SetFile("ZIPCODE.DAT", testing::ZipRecordBytes(8, 4401, c.cityOffset, 0, 801, 5));
    broken.SetFile("CITY.DAT", "\x0A" "Ogd");  // claims ten bytes, holds three
    // This second Write puts the replaced ZIPCODE.DAT and CITY.DAT over the sound set written just
    // above.
    broken.Write(dir.path());
    PostalData data(dir.path());
    data.LoadInData();
    try {
      // Record 0 is the only ZIP record, and the error is expected to come out of BuildOutputText
      // as a FatalDataError.
      BuildOutputText(data, settings, {Zip("84401 Ogden, UT", 0, true)}, false, "[CITY]");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const FatalDataError& e) {
      EXPECT_EQ(e.messages(), std::vector<std::string>{std::string(c.message)}) << c.name;
    }
  }
}

// LoadInData is never called, and StateList is filled by hand. The missing ZIP file must still
// raise exactly one message naming its full path before any text is built.
TEST_F(CopyOutput, MissingZipFileStopsBeforeAnyOutput) {
  b.RemoveFile("ZIPCODE.DAT");
  b.Write(dir.path());
  PostalData data(dir.path());
  data.StateList = {"UT8", "NY7"};
  try {
    BuildOutputText(data, settings, Lines(), true, "[ZIP]");
    ADD_FAILURE() << "no error";
  } catch (const FatalDataError& e) {
    EXPECT_EQ(e.messages(), std::vector<std::string>{
                                testing::MissingFileMessage(msg::ZipFileNotFound, dir.path() / "ZIPCODE.DAT")});
  }
}

}  // namespace
}  // namespace orvex
