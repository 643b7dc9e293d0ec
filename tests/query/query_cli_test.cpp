// orvex-query end to end: the built program on a fixture data directory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "search/sample_data.h"

namespace orvex {
namespace {

using namespace orvex::testing;

// The status stays -1 when the shell did not exit normally, so such a run fails every check on the
// status.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Wraps the text in single quotes for the shell and turns each inner quote into '\'', so it's
// becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Reads in binary so carriage returns survive, which the <CR> lookup case relies on.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class QueryCli : public ::testing::Test {
 protected:
  // Turning off the current time keeps each answer line free of a clock value, so the expected
  // text does not depend on when the test runs.
  QueryCli() {
    b_ = SampleData();
    b_.Write(dir_.path() / "data");
    WriteIni("[Preferences]\nShow Current Time=No\n");  // lines without a clock
  }

  // The temporary stream truncates the file, so each call replaces the whole settings file rather
  // than adding to it.
  void WriteIni(const std::string& content) { std::ofstream(dir_.path() / "ORVEX.INI") << content; }

  // Runs the program with --data and --ini pointing into the fixture.
  Outcome Query(const std::vector<std::string>& args, bool withDirs = true) {
    std::string cmd = Quote(ORVEX_QUERY_PATH);
    if (withDirs) {
      cmd += " --data " + Quote((dir_.path() / "data").string()) + " --ini " +
             Quote((dir_.path() / "ORVEX.INI").string());
    }
    for (const std::string& a : args) cmd += " " + Quote(a);
    cmd += " >" + Quote((dir_.path() / "out").string()) + " 2>" + Quote((dir_.path() / "err").string());
    const int raw = std::system(cmd.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(dir_.path() / "out");
    r.err = Slurp(dir_.path() / "err");
    return r;
  }

  TempDir dir_;
  DataDirBuilder b_;
};

// Each case also expects exit status 0 and nothing on the error stream. The last argument labels a
// failing case.
TEST_F(QueryCli, SearchesPrintTheListAsShown) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"zip", "841"},
       "84101 Salt Lake City, UT (Salt Lake) (801)\n84102 Salt Lake City, UT (Salt Lake) (801)\n"
       "84111 Salt Lake City, UT (Salt Lake) (801)\n"},
      // Words joined by a blank, then the ZIP box keeps digits only, at most five.
      {{"zip", "84", "1x01", "9"}, "84101 Salt Lake City, UT (Salt Lake) (801)\n"},
      {{"--label", "zip", "8"}, "Potential States\nColorado\nUtah\n"},
      {{"zip", ""}, ""},      // the answer area stays hidden
      {{"city", "s"}, ""},
      {{"--label", "city", "  salt", "l  "}, "Possible Zip Codes\n"
                                            "84101 Salt Lake City, UT (Salt Lake) (801)\n"
                                            "84102 Salt Lake City, UT (Salt Lake) (801)\n"
                                            "84111 Salt Lake City, UT (Salt Lake) (801)\n"},
      {{"--state", "or", "city", "sa"}, "Salem, OR\n"},
      {{"--state", "or", "county", "ma"}, "Marion, OR\n"},
      {{"--state", "or", "zip", "5"}, ""},  // ignored outside city and county
      {{"state", "ny", "h"}, "Holtsville, NY\n"},
      {{"area", "6199"}, "92101 San Diego, CA (San Diego) (619)\n92102 San Diego, CA (San Diego) (619)\n"},
      {{"area", "907"}, "A second record\nAlaska: all of the state\nfor the same code\n"
                        "Served by no ZIP code in this data\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = Query(c.args);
    EXPECT_EQ(r.status, 0) << c.args.back();
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.err, "") << c.args.back();
  }
}

// --numbers puts the record number and a tab before each line. The city answer for Saguache shows
// 0.
TEST_F(QueryCli, NumbersAreRecordNumbers) {
  const Outcome r = Query({"--numbers", "zip", "84101"});
  EXPECT_EQ(r.out, std::to_string(b_.RecordOf("84101")) + "\t84101 Salt Lake City, UT (Salt Lake) (801)\n");
  EXPECT_EQ(Query({"--numbers", "city", "sa"}).out.substr(0, 15), "0\tSaguache, CO\n");
}

TEST_F(QueryCli, SettingsFileDrivesDisplayAndStateFilter) {
  // With All State=No and no --state given, the city search finds nothing, and the second query
  // shows that a chosen state brings matches back.
  WriteIni("[Misc]\nAll State=No\n[Preferences]\nShow County=No\nShow Area Code=No\nShow Current Time=No\n"
           "Cities in Caps=Yes\n");
  EXPECT_EQ(Query({"city", "sa"}).out, "No matching cities found.\n");  // no state chosen
  EXPECT_EQ(Query({"--state", "ut", "city", "salem"}).out, "84653 SALEM, UT\n");
}

TEST_F(QueryCli, UnreadableSettingsFileIsNotedAndTheDefaultsUsed) {
  // Replacing the settings file with a directory makes it unreadable. The run still succeeds with
  // the defaults, which show the county, and the error stream names the file.
  std::filesystem::remove(dir_.path() / "ORVEX.INI");
  std::filesystem::create_directory(dir_.path() / "ORVEX.INI");
  const Outcome r = Query({"lookup", "84101", "--format", "[CITY] [COUNTY]"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Salt Lake City Salt Lake\n");
  EXPECT_NE(r.err.find("ORVEX.INI"), std::string::npos);
}

TEST_F(QueryCli, Lookup) {
  EXPECT_EQ(Query({"lookup", "84101"}).out, "Salt Lake City, UT 84101\n");
  // <CR> expands to CR LF and the program adds its own line feed after it.
  EXPECT_EQ(Query({"lookup", "00501", "--format", "[ZIP] [LONG STATE]<CR>"}).out, "00501 New York\r\n\n");
  EXPECT_EQ(Query({"lookup", "00501", "--keys", "--format", "[ZIP]<CR><BACKTAB>"}).out, "00501<251><255>\n");
  // A missing ZIP code, a short one and one that is not digits all give status 1, no output and
  // the same message naming the input.
  for (const char* zip : {"84103", "8410", "abcde"}) {
    const Outcome r = Query({"lookup", zip});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("No valid entries found for zip code ") + zip + ".\n");
  }
}

// Exit status 1 marks no match or bad usage, 0 marks help and version, and 2 marks missing data
// files.
TEST_F(QueryCli, ErrorsAndExitStatuses) {
  Outcome r = Query({"state", "xx", "a"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "No matching state abbreviations found.\n");

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"nonsense", "x"}, {"--bogus", "zip", "8"}, {"lookup"}, {"state"}}) {
    r = Query(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("orvex-query --help"), std::string::npos);
  }

  // Help and version run without --data or --ini.
  r = Query({"--help"}, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Exit status"), std::string::npos);
  r = Query({"--version"}, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("orvex-query (Orvex 2000) ") + ORVEX_VERSION_TEXT + "\n");

  // Both missing files are reported, each on its own FATAL ERROR line, index first.
  b_.RemoveFile("ZIPCODE.IDX");
  b_.RemoveFile("AREA.DAT");
  b_.Write(dir_.path() / "data");
  r = Query({"zip", "841"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  const std::filesystem::path data = dir_.path() / "data";
  EXPECT_EQ(r.err, "FATAL ERROR: " + testing::MissingFileMessage(msg::ZipIdxNotFound, data / "ZIPCODE.IDX") +
                       "\nFATAL ERROR: " + testing::MissingFileMessage(msg::AreaDatNotFound, data / "AREA.DAT") +
                       "\n");

  // Resetting the builder brings the removed files back, so only CITY.DAT is missing on this run.
  b_ = SampleData();
  b_.RemoveFile("CITY.DAT");
  b_.Write(dir_.path() / "data");
  r = Query({"--label", "zip", "841"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");  // nothing of the list, not even its caption
  EXPECT_EQ(r.err, "FATAL ERROR: " + testing::MissingFileMessage(msg::CityNotFound, data / "CITY.DAT") + "\n");
}

}  // namespace
}  // namespace orvex

namespace orvex {
namespace {

// Windows-1252 data on a UTF-8 terminal: answers in UTF-8, arguments typed in
// UTF-8 taken back to the data's bytes; --raw and other locales keep the bytes.
TEST(QueryEncoding, ConvertsBothWaysInAUtf8Locale) {
  TempDir dir;
  DataDirBuilder b;
  const int pr = b.AddState("PR0");
  const int county = b.AddCounty("Mayag\xFC" "ez", pr);
  b.AddCity("Mayag\xFC" "ez", pr, {{"00680", static_cast<std::uint16_t>(county), 787, 0}});
  b.AddCity("Caf\x80 \x81" "Bay", pr, {{"00601", static_cast<std::uint16_t>(county), 787, 0}});
  b.Write(dir.path());
  std::ofstream(dir.path() / "ORVEX.INI") << "[Preferences]\nShow Current Time=No\nShow Area Code=No\n";

  const std::string utf8City = "Mayag\xC3\xBC" "ez";
  struct Case {
    const char* locale;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"C.UTF-8", {"lookup", "00680", "--format", "[CITY] ([COUNTY])"}, utf8City + " (" + utf8City + ")\n"},
      {"C.UTF-8", {"city", "mayag\xC3\xBC"}, "00680 " + utf8City + ", PR (" + utf8City + ")\n"},
      // Every byte the data may hold comes back through the two conversions.
      {"C.UTF-8", {"city", "caf\xE2\x82\xAC \xC2\x81"}, "00601 Caf\xE2\x82\xAC \xC2\x81" "Bay, PR (" + utf8City + ")\n"},
      {"C.UTF-8", {"--raw", "lookup", "00680"}, "Mayag\xFC" "ez, PR 00680\n"},
      {"C.UTF-8", {"--raw", "city", "mayag\xFC"}, "00680 Mayag\xFC" "ez, PR (Mayag\xFC" "ez)\n"},
      {"C", {"lookup", "00680"}, "Mayag\xFC" "ez, PR 00680\n"},
  };
  for (const Case& c : cases) {
    std::string cmd = std::string("LC_ALL=") + c.locale + " " + Quote(ORVEX_QUERY_PATH) + " --data " +
                      Quote(dir.path().string()) + " --ini " + Quote((dir.path() / "ORVEX.INI").string());
    for (const std::string& a : c.args) cmd += " " + Quote(a);
    // Errors are sent to the same file as output, so any message on the error stream would break
    // the expected text.
    cmd += " >" + Quote((dir.path() / "out").string()) + " 2>&1";
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << c.locale << " " << c.args.back();
    EXPECT_EQ(Slurp(dir.path() / "out"), c.out) << c.locale << " " << c.args.back();
  }
}

}  // namespace
}  // namespace orvex
