/*
 * Tests the settings file. LoadSettings fills a TSettings record from an INI file and returns a
 * problem text or nullopt; SaveSettings writes the record back and throws IoError when it fails.
 * Each test gets a fresh temporary folder and a fixed file path in it, and LoadText writes a text
 * there and loads it. The tests fix the defaults, lenient reading, the time zone fallback, how zip
 * format counts are read, and that saving keeps foreign lines, permissions and links, leaves no
 * temporary files and never harms the old file. Risky cases run in a forked child that an alarm
 * ends.
 */
#include "settings/settings_file.h"

#include <dirent.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "data/errors.h"
#include "settings/time_zone.h"
#include "support/scoped_env.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode keeps any \r\n in a case as given; the temporary stream is flushed and closed at the
// end of the statement.
void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

class SettingsFile : public ::testing::Test {
 protected:
  // The folder starts empty, so FilesInDir lists only the settings file and whatever a test or the
  // save put there.
  void SetUp() override {
    char tmpl[] = "/tmp/orvex-settings-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "ORVEX.INI").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  TSettings LoadText(const std::string& text) {
    WriteFile(path_, text);
    TSettings s;
    // ASSERT cannot be used in a function that returns a value, so a load problem is recorded with
    // EXPECT and the settings are still returned.
    EXPECT_EQ(LoadSettings(s, path_), std::nullopt);
    return s;
  }
  std::vector<std::string> FilesInDir() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(SettingsFile, MissingFileGivesDefaultsAndFirstSaveWritesEveryKeyInOrder) {
  // The zone of a first start is the computer's; on an Atlantic clock that is
  // the entry the file below holds.
  testing::ScopedTimeZone atlantic("AST4ADT,M3.2.0,M11.1.0");
  // With no file at all, every field must take its default, and the load reports no problem.
  TSettings s;
  EXPECT_EQ(LoadSettings(s, path_), std::nullopt);
  EXPECT_EQ(s.WindowSize, 640);
  EXPECT_EQ(s.LastSearch, 1);
  EXPECT_TRUE(s.AllState);
  EXPECT_TRUE(s.ShowCounty && s.ShowAreaCode && s.ShowCurrentTime);
  EXPECT_FALSE(s.ShowTimeZone || s.CitiesInCaps || s.CountiesInCaps || s.StatesInCaps);
  EXPECT_EQ(s.PrintFont, (TPrintFont{"Arial", 11, 0, false, false, false, false}));
  for (int slot = 0; slot < HotKeySlotCount; ++slot) {
    EXPECT_EQ(s.HotKeyName[slot], "");
    EXPECT_FALSE(s.HotKeyInUse[slot]);
    EXPECT_EQ(s.HotKeySource[slot], 1);
    EXPECT_EQ(s.HotKeyDest[slot], 1);
  }
  ASSERT_EQ(s.HotKeyFormat.size(), std::size_t(HotKeySlotCount));
  // The zone index and daylight switch come from the Atlantic clock set above, not from fixed
  // values in the record.
  EXPECT_EQ(s.UserTimeZone, 8);
  EXPECT_TRUE(s.DaylightSavings);
  EXPECT_EQ(s.ShowMethod, 3);
  EXPECT_FALSE(s.UseMouse);
  EXPECT_EQ(s.NumberOfFormats, 11);
  ASSERT_EQ(s.ZipFormats.size(), 11u);
  EXPECT_EQ(s.ZipFormats.front(), "[CITY], [STATE] [ZIP]");
  EXPECT_EQ(s.ZipFormats.back(), "[TIME ZONE]");

  SaveSettings(s, path_);
  // The first save must match the stored reference file byte for byte, which fixes every key, its
  // order and the line ends.
  EXPECT_EQ(ReadFile(path_), ReadFile(fs::path(ORVEX_SETTINGS_TEST_DIR) / "default_orvex.ini"));
}

// A file that names no time zone takes the computer's (here: Paris); one
// that names it keeps it, and a stored daylight switch is kept either way.
TEST_F(SettingsFile, TimeZoneComesFromTheComputerOnlyWhenTheFileNamesNone) {
  // The zone 13 and daylight on are what loading picks under this clock; the last case shows that
  // a stored 0 is read as a zone and not as a missing value.
  testing::ScopedTimeZone paris("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    const char* name;
    const char* text;
    int zone;
    bool daylight;
  };
  const Case cases[] = {
      {"no file", nullptr, 13, true},
      {"no time zone section", "[Misc]\r\nLast Search=2\r\n", 13, true},
      {"a stored zone and switch", "[Time Zone]\r\nDaylight Savings=Yes\r\nTime Zone=8\r\n", 8, true},
      {"a stored zone alone keeps the usual switch", "[Time Zone]\r\nTime Zone=4\r\n", 4, true},
      {"a stored switch alone", "[Time Zone]\r\nDaylight Savings=No\r\n", 13, false},
      {"zone 0 is a choice, not a gap", "[Time Zone]\r\nTime Zone=0\r\nDaylight Savings=No\r\n", 0, false},
  };
  for (const Case& c : cases) {
    // Removed first, so each case starts without a file and the no-file case really has none.
    fs::remove(path_);
    if (c.text) WriteFile(path_, c.text);
    TSettings s;
    EXPECT_EQ(LoadSettings(s, path_), std::nullopt) << c.name;
    EXPECT_EQ(s.UserTimeZone, c.zone) << c.name;
    EXPECT_EQ(s.DaylightSavings, c.daylight) << c.name;
  }
  // Once saved, the file names it, and another computer's zone changes nothing.
  fs::remove(path_);
  TSettings first;
  LoadSettings(first, path_);
  SaveSettings(first, path_);
  // The saved file now names the zone taken under the first clock, so loading under a different
  // clock must keep it and the switch.
  testing::ScopedTimeZone tokyo("JST-9");
  TSettings later;
  LoadSettings(later, path_);
  EXPECT_EQ(later.UserTimeZone, 13);
  EXPECT_TRUE(later.DaylightSavings);
}

// A text to load and a check of the settings it gives, so each case can test different fields.
struct LoadCase {
  const char* name;
  std::string text;
  std::function<void(const TSettings&)> check;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class SettingsLoad : public SettingsFile, public ::testing::WithParamInterface<LoadCase> {};

// LoadText also expects no problem from each text before the case's own check runs.
TEST_P(SettingsLoad, ReadsTheFileLikeTheOriginal) { GetParam().check(LoadText(GetParam().text)); }

// Sixty characters whose last ten differ from the first fifty, so a cut at fifty can be told apart
// from a cut anywhere else.
const std::string Name60 = std::string(50, 'n') + std::string(10, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLoad,
    ::testing::Values(
        LoadCase{"MissingFormatKeyGivesEmptyText",
                 "[Zip Formats]\nNumber of Formats=3\nZip Format 1=a\nZip Format 3=c\nZip Format 4=d\n",
                 [](const TSettings& s) {
                   // The count limits the list to three although key 4 exists, and the missing key
                   // 2 becomes empty text, so later formats keep their numbers.
                   EXPECT_EQ(s.NumberOfFormats, 3);
                   EXPECT_EQ(s.ZipFormats, (std::vector<std::string>{"a", "", "c"}));
                 }},
        LoadCase{"ShowMethodOutOfRange",
                 "[Preferences]\nShow Method=0\n[Misc]\nLast Search=9\nWindow Size=123\n",
                 [](const TSettings& s) {
                   // Show Method values 0 and 7 fall back to 3 while 2 is kept, so the accepted
                   // range includes 2 and excludes 0 and 7.
                   EXPECT_EQ(s.ShowMethod, 3);
                   EXPECT_EQ(s.LastSearch, 9);  // corrected where it is used, not here
                   EXPECT_EQ(s.WindowSize, 123);
                 }},
        LoadCase{"ShowMethodSeven", "[Preferences]\nShow Method=7\n",
                 [](const TSettings& s) { EXPECT_EQ(s.ShowMethod, 3); }},
        LoadCase{"ShowMethodTwo", "[Preferences]\nShow Method=2\n",
                 [](const TSettings& s) { EXPECT_EQ(s.ShowMethod, 2); }},
        LoadCase{"OnlyYesIsTrue",
                 "[Hot Key 0]\nIn Use=yes\n[Hot Key 1]\nIn Use=YES\n[Hot Key 2]\nIn Use=Y\n"
                 "[Hot Key 3]\nIn Use=True\n[Hot Key 4]\nIn Use=1\n[Hot Key 5]\nIn Use=yess\n"
                 "[Hot Key 6]\nIn Use=\n[Misc]\nAll State=no\nUse Mouse=Yes\n",
                 [](const TSettings& s) {
                   // Only yes, in any case, counts as true; Y, True, 1, yess and an empty value
                   // are all false.
                   EXPECT_TRUE(s.HotKeyInUse[0]);
                   EXPECT_TRUE(s.HotKeyInUse[1]);
                   for (int i = 2; i <= 6; ++i) EXPECT_FALSE(s.HotKeyInUse[i]) << i;
                   EXPECT_FALSE(s.AllState);
                   EXPECT_TRUE(s.UseMouse);
                 }},
        LoadCase{"LongTextsAreCut",
                 "[Hot Key 3]\nName=" + Name60 + "\nFormat=" + std::string(300, 'f') +
                     "\n[Zip Formats]\nNumber of Formats=1\nZip Format 1=" + std::string(256, 'z') +
                     "\n[Print Font]\nFont Name=" + std::string(200, 'F') + "\n",
                 [](const TSettings& s) {
                   // Each text is cut to its field's limit: 50 characters for a hot key name, 255
                   // for a hot key format and a zip format, and 149 for the font name.
                   EXPECT_EQ(s.HotKeyName[3], std::string(50, 'n'));
                   EXPECT_EQ(s.HotKeyFormat[3], std::string(255, 'f'));
                   EXPECT_EQ(s.ZipFormats.at(0), std::string(255, 'z'));
                   EXPECT_EQ(s.PrintFont.Name, std::string(149, 'F'));
                 }},
        LoadCase{"LenientIntegers",
                 "[Misc]\nMain Window Left=-20\nMain Window Top=  +35px\nWindow Size=abc\n"
                 "Last Print Format=00000000000001234\nLast Copy Format=-\n"
                 "[Time Zone]\nTime Zone=99999999999999\n"
                 "[Hot Key 0]\nSource=-1\nDestination=70000\n",
                 [](const TSettings& s) {
                   // Integers are read leniently: leading blanks and a sign are allowed, trailing
                   // text is ignored, and no digits gives 0.
                   EXPECT_EQ(s.MainWindowLeft, -20);
                   EXPECT_EQ(s.MainWindowTop, 35);
                   EXPECT_EQ(s.WindowSize, 0);
                   EXPECT_EQ(s.LastPrintFormat, 1);  // only 14 characters are significant
                   EXPECT_EQ(s.LastCopyFormat, 0);
                   EXPECT_EQ(s.UserTimeZone, 2147483647);  // too large: held at the limit
                   // Source and Destination are held to 0 through 65535: -1 becomes 0 and 70000
                   // becomes 65535.
                   EXPECT_EQ(s.HotKeySource[0], 0);
                   EXPECT_EQ(s.HotKeyDest[0], 65535);
                 }},
        LoadCase{"PrintFontStylesAddToTheFont",
                 "[Print Font]\nColor=255\nFont Name=Courier New\nSize=14\nBold=Yes\n"
                 "Strikeout=yes\nItalic=No\n",
                 [](const TSettings& s) {
                   // Bold and Strikeout come from Yes and yes, Italic from No; the separate print
                   // flags must agree with the font that was read.
                   EXPECT_EQ(s.PrintFont, (TPrintFont{"Courier New", 14, 255, true, false, false, true}));
                   EXPECT_TRUE(s.PrintBold && s.PrintStrikeout);
                   EXPECT_FALSE(s.PrintItalic || s.PrintUnderline);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, EveryFieldSurvivesSaveAndLoad) {
  // Almost every field gets a value other than its default, including two hot key slots, texts
  // with edge blanks and quotes, and a 255-character format.
  TSettings s;
  LoadSettings(s, path_);
  s.MainWindowLeft = -20;
  s.MainWindowTop = 7;
  s.WindowSize = 1024;
  s.LastSearch = 4;
  s.AllState = false;
  s.ShowCounty = false;
  s.ShowTimeZone = true;
  s.StatesInCaps = true;
  s.LastPrintFormat = 3;
  s.LastCopyFormat = 12;
  s.HotKeyName[25] = " Zed ";
  s.HotKeyInUse[25] = true;
  s.HotKeySource[25] = 3;
  s.HotKeyDest[25] = 2;
  s.HotKeyFormat[25] = "<BACKTAB>[CITY] ";
  s.HotKeyFormat[81] = "\"[ZIP]\"";
  s.ZipFormats = {" [CITY]", "'[STATE]'", std::string(255, 'x'), ""};
  s.NumberOfFormats = 4;
  s.PrintFont = {"DejaVu Sans", 9, 0x00FF8000, false, true, true, false};
  s.UserTimeZone = 4;
  s.DaylightSavings = false;
  s.ShowMessage = false;
  s.UseMouse = true;
  s.ShowMethod = 1;

  SaveSettings(s, path_);
  EXPECT_TRUE(s.PrintItalic && s.PrintUnderline);  // taken from the font before writing
  EXPECT_NE(ReadFile(path_).find("Main Window Left=-20\n"), std::string::npos);
  TSettings back;
  LoadSettings(back, path_);
  // Compares the whole record, so any field that the save or the load misses fails here.
  EXPECT_EQ(back, s);
}

TEST_F(SettingsFile, SaveKeepsForeignLinesAndUpdatesKeysInPlace) {
  WriteFile(path_,
            "; written by hand\n"
            "[misc]\n"
            "window size = 800\n"
            "Favourite Colour = teal\n"
            "\n"
            "[Other Program]\n"
            "Key=Value\n"
            "odd line without equals\n"
            "[Zip Formats]\n"
            "Number of Formats=3\n"
            "Zip Format 1=a\n"
            "Zip Format 2=b\n"
            "Zip Format 3=c\n");
  // The hand-written [misc] section with a padded key must still be found under its other
  // spelling.
  TSettings s;
  LoadSettings(s, path_);
  EXPECT_EQ(s.WindowSize, 800);
  s.ZipFormats = {"only"};
  s.NumberOfFormats = 1;
  SaveSettings(s, path_);

  const std::string text = ReadFile(path_);
  // Up to [Preferences]: [misc] keeps its spelling and foreign key, Window Size is rewritten in
  // place in the record's spelling, the other Misc keys follow the section's last line before the
  // blank line, the foreign section and odd line stay, and the formats shrink to the new count.
  EXPECT_EQ(text.substr(0, text.find("[Preferences]")),
            "; written by hand\n"
            "[misc]\n"
            "Window Size=800\n"
            "Favourite Colour = teal\n"
            "Last Search=1\n"
            "All State=Yes\n"
            "Last Print Format=0\n"
            "Last Copy Format=0\n"
            "Main Window Left=0\n"
            "Main Window Top=0\n"
            "Show Message=Yes\n"
            "Use Mouse=No\n"
            "\n"
            "[Other Program]\n"
            "Key=Value\n"
            "odd line without equals\n"
            "[Zip Formats]\n"
            "Number of Formats=1\n"
            "Zip Format 1=only\n"  // the deleted formats' keys go with them
            "\n");
  TSettings back;
  LoadSettings(back, path_);
  EXPECT_EQ(back.ZipFormats, std::vector<std::string>{"only"});
}

TEST_F(SettingsFile, FailedSaveLeavesTheOldFileAndNoLeftovers) {
  struct Fault {
    const char* what;
    TSaveFileOps ops;
    int error;
  };
  // Each fault starts from the real file operations and swaps in just one step that fails with a
  // known errno.
  TSaveFileOps failRename = SystemFileOps();
  failRename.Rename = [](const char*, const char*) { errno = EIO; return -1; };
  TSaveFileOps failSync = SystemFileOps();
  failSync.Sync = [](int) { errno = ENOSPC; return -1; };
  const Fault faults[] = {{"rename", failRename, EIO}, {"sync", failSync, ENOSPC}};

  const std::string old = "[Misc]\nWindow Size=800\n";
  // For each fault the message must name both the path and the text of that errno.
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    WriteFile(path_, old);
    TSettings s;
    LoadSettings(s, path_);
    s.WindowSize = 1280;
    try {
      SaveSettings(s, path_, f.ops);
      ADD_FAILURE() << "no error reported";
    } catch (const IoError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(path_), std::string::npos) << message;
      EXPECT_NE(message.find(std::strerror(f.error)),
                std::string::npos)
          << message;
    }
    // After a failed rename or sync the old file keeps its text, and the file the save wrote is
    // gone from the folder.
    EXPECT_EQ(ReadFile(path_), old);
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"ORVEX.INI"});
  }
}

TEST_F(SettingsFile, UnusableLocationsNeverStopTheProgram) {
  // A directory where the file should be: loading gives the defaults and says why;
  // saving reports the failure and leaves the directory alone.
  fs::create_directory(path_);
  TSettings s;
  s.WindowSize = 1;
  const auto problem = LoadSettings(s, path_);
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find(path_), std::string::npos);
  // The expected record is a plain TSettings plus the default formats and the computer's zone; the
  // WindowSize of 1 set before must be gone, so a failed load resets the whole record.
  EXPECT_EQ(s, [] {
    TSettings d;
    d.ZipFormats.assign(DefaultZipFormats.begin(), DefaultZipFormats.end());
    d.NumberOfFormats = 11;
    d.UserTimeZone = SystemUserZone().Index;
    d.DaylightSavings = SystemUserZone().Daylight;
    return d;
  }());
  // The save fails on the folder too and must leave it as it was.
  EXPECT_THROW(SaveSettings(s, path_), IoError);
  EXPECT_TRUE(fs::is_directory(path_));

  // A plain file where a directory should be.
  const std::string below = (dir_ / "plain" / "ORVEX.INI").string();
  // A regular file named plain stands where a folder should be, so the path below it can be
  // neither read nor created.
  WriteFile(dir_ / "plain", "x");
  EXPECT_EQ(LoadSettings(s, below).has_value(), true);
  try {
    SaveSettings(s, below);
    ADD_FAILURE() << "no error reported";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find(below), std::string::npos) << e.what();
  }
}

TEST_F(SettingsFile, SaveKeepsPermissionsAndSymbolicLinks) {
  // The settings path is a link to a file in another folder whose mode allows group read.
  const fs::path target = dir_ / "dotfiles" / "orvex.ini";
  fs::create_directory(target.parent_path());
  WriteFile(target, "[Misc]\nWindow Size=800\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(target, path_);

  TSettings s;
  LoadSettings(s, path_);
  s.WindowSize = 1024;
  SaveSettings(s, path_);

  // The link stays a link, the new text lands in its target, and the target's mode bits are
  // unchanged.
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_NE(ReadFile(target).find("Window Size=1024\n"), std::string::npos);
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Through a link into a folder of somebody else's (a shared writable one),
// the save writes a file of our own in place of the link: the other user's
// file keeps its text and its owner.
TEST_F(SettingsFile, LinkIntoAFolderOfAnotherUserIsNotFollowed) {
  const fs::path shared = dir_ / "shared";
  const fs::path theirs = shared / "ORVEX.INI";
  fs::create_directory(shared);
  // The folder is opened to everyone, as a shared writable folder is.
  fs::permissions(shared, fs::perms::all);
  const std::string text = "[Misc]\nWindow Size=800\n";
  WriteFile(theirs, text);
  // A fixed user id other than the test's; giving files to it works only as root, so otherwise the
  // test is skipped.
  constexpr uid_t other = 65534;
  if (::chown(shared.c_str(), other, other) != 0 || ::chown(theirs.c_str(), other, other) != 0)
    GTEST_SKIP() << "giving a folder to another user needs root";
  fs::create_symlink(theirs, path_);

  TSettings s;
  EXPECT_EQ(LoadSettings(s, path_), std::nullopt);
  EXPECT_EQ(s.WindowSize, 800);
  s.WindowSize = 1024;
  SaveSettings(s, path_);

  EXPECT_EQ(ReadFile(theirs), text);
  struct stat st {};
  ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, other);
  // The link is replaced by a regular file holding the new text, and nothing new is left in the
  // shared folder.
  EXPECT_FALSE(fs::is_symlink(path_));
  EXPECT_NE(ReadFile(path_).find("Window Size=1024\n"), std::string::npos);
  for (const auto& e : fs::directory_iterator(shared)) EXPECT_EQ(e.path(), theirs) << "left in the shared folder";
}

using testing::ScopedEnv;

TEST_F(SettingsFile, PathFollowsTheEnvironmentAndSaveCreatesTheDirectory) {
  {
    // Without ORVEX_INI, the path lies under XDG_CONFIG_HOME when that is set and absolute, and
    // otherwise under HOME/.config.
    ScopedEnv ini("ORVEX_INI", nullptr);
    ScopedEnv home("HOME", "/home/someone");
    {
      ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
      EXPECT_EQ(SettingsFilePath(), "/home/someone/.config/orvex/ORVEX.INI");
    }
    {
      ScopedEnv xdg("XDG_CONFIG_HOME", "relative/dir");
      EXPECT_EQ(SettingsFilePath(), "/home/someone/.config/orvex/ORVEX.INI");
    }
    const std::string config = (dir_ / "config").string();
    ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
    EXPECT_EQ(SettingsFilePath(), config + "/orvex/ORVEX.INI");
    TSettings s;
    // Without a path argument both calls use SettingsFilePath, and the save must create the
    // missing subfolder under the config folder.
    LoadSettings(s);
    SaveSettings(s);
    EXPECT_TRUE(fs::is_regular_file(config + "/orvex/ORVEX.INI"));
  }
  ScopedEnv ini("ORVEX_INI", path_.c_str());
  // When ORVEX_INI is set, its value is used as the path itself.
  EXPECT_EQ(SettingsFilePath(), path_);
}

// Formats ---------------------------------------------------------------------

std::string Formats(std::initializer_list<std::pair<int, const char*>> keys) {
  // Builds Zip Format lines in the order given, so cases can make gaps and keys out of order.
  std::string text;
  for (auto [n, value] : keys) text += "Zip Format " + std::to_string(n) + "=" + value + "\n";
  return text;
}

std::vector<std::string> Defaults() { return {DefaultZipFormats.begin(), DefaultZipFormats.end()}; }

struct FormatCase {
  const char* name;
  std::string section;  // the lines of [Zip Formats]
  std::vector<std::string> formats;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatCount : public SettingsFile, public ::testing::WithParamInterface<FormatCase> {};

// A count that is no count keeps the formats the file holds; a count larger
// than the list adds nothing; and the save writes back just those.
TEST_P(FormatCount, KeepsTheFormatsTheFileHoldsAndWritesNoneMore) {
  // Each case's [Zip Formats] lines follow a Misc key, so the file holds something readable
  // besides the formats.
  const FormatCase& c = GetParam();
  const TSettings s = LoadText("[Misc]\nWindow Size=800\n[Zip Formats]\n" + c.section);
  EXPECT_EQ(s.ZipFormats, c.formats);
  EXPECT_EQ(s.NumberOfFormats, c.formats.size());

  TSettings saved = s;
  SaveSettings(saved, path_);
  const TIniFile file = TIniFile::Parse(ReadFile(path_));
  std::size_t lines = 0;
  for (const auto& [key, value] : file.Entries("Zip Formats")) lines += key.starts_with("Zip Format ");
  // The number of Zip Format keys the section held: its entries minus the count key when the
  // section has one.
  const std::size_t before = TIniFile::Parse("[Zip Formats]\n" + c.section).Entries("Zip Formats").size() -
                             (c.section.find("Number of Formats") != std::string::npos);
  EXPECT_LE(lines, std::max(before, c.formats.size()));  // keys are kept, never padded
  // The saved count is always the size of the list, whatever count the file held.
  EXPECT_EQ(file.Read("Zip Formats", "Number of Formats"), std::to_string(c.formats.size()));
  TSettings back;
  EXPECT_EQ(LoadSettings(back, path_), std::nullopt);
  EXPECT_EQ(back.ZipFormats, c.formats);
}

const std::string Abc = Formats({{1, "a"}, {2, "b"}, {3, "c"}});

std::string ManyFormats(int count) {
  // A count that is not a number, followed by count formats, so the list is limited only by the
  // formats found.
  std::string text = "Number of Formats=lots\n";
  for (int n = 1; n <= count; ++n) text += "Zip Format " + std::to_string(n) + "=f" + std::to_string(n) + "\n";
  return text;
}
std::vector<std::string> ManyFormatTexts(std::size_t count) {
  std::vector<std::string> v;
  for (std::size_t n = 1; n <= count; ++n) v.push_back("f" + std::to_string(n));
  return v;
}

// A count that is not a number, is negative, too large or zero beside formats takes the formats
// present; a lenient +2 keeps two; lowercase, zero-padded and duplicate keys follow Read's rules;
// a gap gives empty text up to the highest format; no formats give the defaults; and more than
// MaxZipFormats are cut to that limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatCount,
    ::testing::Values(
        FormatCase{"Word", "Number of Formats=lots\n" + Abc, {"a", "b", "c"}},
        FormatCase{"Negative", "Number of Formats=-2\n" + Abc, {"a", "b", "c"}},
        FormatCase{"Empty", "Number of Formats=\n" + Abc, {"a", "b", "c"}},
        FormatCase{"BeyondThirtyTwoBits", "Number of Formats=2147483648\n" + Abc, {"a", "b", "c"}},
        FormatCase{"BeyondSixteenBits", "Number of Formats=65536\n" + Abc, {"a", "b", "c"}},
        FormatCase{"LargerThanTheList", "Number of Formats=65535\n" + Abc, {"a", "b", "c"}},
        FormatCase{"CountMissing", Abc, {"a", "b", "c"}},
        FormatCase{"CountAfterTheFormats", Abc + "Number of Formats=junk\n", {"a", "b", "c"}},
        FormatCase{"LenientCount", "Number of Formats= +2 formats\n" + Abc, {"a", "b"}},
        FormatCase{"GapInsideTheList", "Number of Formats=x\n" + Formats({{3, "c"}, {1, "a"}}),
                   {"a", "", "c"}},
        FormatCase{"EmptyFormatIsTheUsers", "Number of Formats=9\n" + Formats({{1, "a"}, {2, ""}}),
                   {"a", ""}},
        FormatCase{"KeysAsTheProfileFunctionsFindThem",
                   "Number of Formats=lots\nzip format 1=a\nZip Format 02=no\nZip Format 1=dup\n",
                   {"a"}},
        FormatCase{"ZeroBesideFormats", "Number of Formats=0\n" + Abc, {"a", "b", "c"}},
        FormatCase{"ZeroBesideALateFormat", "Number of Formats=0\n" + Formats({{1, "a"}, {4, "d"}}),
                   {"a", "", "", "d"}},
        FormatCase{"ZeroAfterTheFormats", Abc + "Number of Formats=000\n", {"a", "b", "c"}},
        FormatCase{"ZeroWithoutFormats", "Number of Formats=0\n", Defaults()},
        FormatCase{"NoFormatsAtAll", "Number of Formats=lots\n", Defaults()},
        FormatCase{"CountWithoutFormats", "Number of Formats=4\n", Defaults()},
        FormatCase{"HeldAtTheLimit", ManyFormats(int(MaxZipFormats) + 5), ManyFormatTexts(MaxZipFormats)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, SaveWritesOnlyTheFormatsTheListHolds) {
  TSettings s;
  LoadSettings(s, path_);
  s.ZipFormats = {"a", "b"};
  s.NumberOfFormats = 65535;
  // A count above the size of the list is not used at saving: only the two formats are written,
  // and the count says 2.
  SaveSettings(s, path_);
  const std::string text = ReadFile(path_);
  EXPECT_NE(text.find("[Zip Formats]\nNumber of Formats=2\nZip Format 1=a\nZip Format 2=b\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Zip Format 3"), std::string::npos);
}

// Formats the user deleted in the editor do not come back from the keys the
// file still held: deleting every one gives the defaults at the next start.
TEST_F(SettingsFile, DeletedFormatsStayDeleted) {
  // Fifteen formats of the user's own, so none of them matches a default.
  std::string fifteen = "Number of Formats=15\n";
  for (int n = 1; n <= 15; ++n) fifteen += "Zip Format " + std::to_string(n) + "=mine" + std::to_string(n) + "\n";
  // Keeps none, two or all fifteen formats; no key past the kept ones may remain, and keeping none
  // gives the defaults at the next load.
  for (std::size_t kept : {0u, 2u, 15u}) {
    SCOPED_TRACE("kept " + std::to_string(kept));
    TSettings s = LoadText("[Zip Formats]\n" + fifteen);
    ASSERT_EQ(s.ZipFormats.size(), 15u);
    s.ZipFormats.resize(kept);
    s.NumberOfFormats = std::uint16_t(kept);
    SaveSettings(s, path_);
    const std::string text = ReadFile(path_);
    EXPECT_EQ(text.find("Zip Format " + std::to_string(kept + 1) + "="), std::string::npos) << text;
    TSettings back;
    EXPECT_EQ(LoadSettings(back, path_), std::nullopt);
    EXPECT_EQ(back.ZipFormats, kept == 0 ? Defaults() : s.ZipFormats);
  }
}

// A file of nothing readable is reported at the start, kept byte for byte
// beside the file at the save, and replaced by a clean file; a file that
// holds anything readable is kept and updated as always.
TEST_F(SettingsFile, FileOfNothingReadableIsKeptAsideAndReplaced) {
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  // Binary bytes with zero bytes inside; sizeof minus one drops only the zero that ends the
  // literal and keeps the inner ones in the string.
  constexpr char elf[] = "\x7F" "ELF\x02\x01\x01\0\0\0[\x03\0>\0\x01=\0\n\x10\x05@\0\0\n\0\0\0";
  const std::string binary(elf, sizeof elf - 1);
  const Case cases[] = {
      {"BinaryGarbage", binary, false},
      {"GarbageWithNewLines", "\x01\x02=\x03\n\n\x04[x\x05]\n", false},
      {"PlainDocument", "Dear Sir,\nplease find attached...\n", false},
      {"KeysWithoutASection", "Window Size=800\nLast Search=2\n", false},
      {"CommentsOnly", "; my settings\n# more\n", false},
      {"Empty", "", true},
      {"BlankLines", "\n  \n\t\n", true},
      {"OneHeader", "[Misc]\n", true},
      {"ForeignSection", "[Mine]\nColour=blue\n", true},
      {"SettingsAfterGarbage", binary + "\n[Misc]\nWindow Size=800\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Any copy set aside by an earlier case is removed first, so each case starts without one.
    fs::remove(path_ + ".bad");
    WriteFile(path_, c.text);
    TSettings s;
    const std::optional<std::string> problem = LoadSettings(s, path_);
    s.WindowSize = 1024;
    SaveSettings(s, path_);
    const std::string saved = ReadFile(path_);
    TSettings back;
    EXPECT_EQ(LoadSettings(back, path_), std::nullopt);
    EXPECT_EQ(back.WindowSize, 1024);
    if (c.readable) {
      EXPECT_EQ(problem, std::nullopt);
      EXPECT_FALSE(fs::exists(path_ + ".bad"));
      // A readable file's text up to its own [Misc] must open the saved file; with no [Misc], find
      // gives npos and substr takes the whole text.
      EXPECT_EQ(saved.find(c.text.substr(0, c.text.find("\n[Misc]"))), 0u) << "the file's lines stay first";
    } else {
      ASSERT_TRUE(problem.has_value());
      EXPECT_NE(problem->find(path_ + ".bad"), std::string::npos) << *problem;
      EXPECT_EQ(ReadFile(path_ + ".bad"), c.text);
      // An unreadable file is replaced outright; rfind starting at 0 tests that the new file
      // begins with [Misc].
      EXPECT_EQ(saved.rfind("[Misc]\nWindow Size=1024\n", 0), 0u) << saved;
    }
  }
}

// The first of duplicate keys wins, in a section and across sections of the
// same name, and the save writes the key once.
TEST_F(SettingsFile, DuplicateKeysAreWrittenOnce) {
  TSettings s = LoadText(
      "[Misc]\nWindow Size=800\nwindow size=1024\n[Other]\nWindow Size=7\n"
      "[MISC]\nWindow Size=640\nLast Search=3\n[Zip Formats]\nZip Format 1=a\nZip Format 1=b\n");
  // The first Window Size wins over the lowercase duplicate and the later [MISC] section.
  EXPECT_EQ(s.WindowSize, 800);
  EXPECT_EQ(s.LastSearch, 1);  // the later [MISC] is never read
  EXPECT_EQ(s.ZipFormats, std::vector<std::string>{"a"});
  SaveSettings(s, path_);
  const TIniFile file = TIniFile::Parse(ReadFile(path_));
  auto count = [&file](const char* section, const char* key) {
    std::size_t n = 0;
    for (const auto& [k, v] : file.Entries(section)) n += k == key;
    return n;
  };
  // The key kept may be written in either spelling, but only once.
  EXPECT_EQ(count("Misc", "Window Size") + count("Misc", "window size"), 1u);
  EXPECT_EQ(file.Read("Misc", "Window Size"), "800");
  EXPECT_EQ(count("Zip Formats", "Zip Format 1"), 1u);
  EXPECT_EQ(file.Read("Other", "Window Size"), "7");  // another section's key is its own
  // The value from the ignored second [MISC] section must not come back.
  EXPECT_EQ(ReadFile(path_).find("Window Size=640"), std::string::npos);
}

// Special files and limits ----------------------------------------------------

// Runs body in a child process that an alarm ends after two minutes, so that a
// hang or a crash shows as a failed result rather than stopping the test run.
struct ChildResult {
  int status = -1;  // the raw waitpid status
  std::string output;
  // True only for a normal exit with status 0; ending by the alarm or a crash counts as a failure.
  bool Exited() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// The child runs body, turns an exception into text, writes the text to the pipe and leaves with
// _exit, so no test teardown or atexit handlers run in the copy; the parent reads until the pipe
// closes and then reaps the child.
ChildResult InChild(const std::function<std::string()>& body) {
  int fds[2];
  // A failed pipe returns status -1, which Exited reports as a failure.
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  // In the child, the alarm's signal ends the process if body hangs, and waitpid then reports that
  // signal.
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(120);
    std::string out;
    try {
      out = body();
    } catch (const std::exception& e) {
      out = std::string("exception: ") + e.what();
    }
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      // Exit status 3 marks a failed write, which Exited treats as a failure.
      if (n <= 0) ::_exit(3);
      done += std::size_t(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent has closed its write end, so read sees end of file once the child's end is closed.
  ChildResult r;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) r.output.append(buffer, std::size_t(n));
  ::close(fds[0]);
  ::waitpid(pid, &r.status, 0);
  return r;
}

// What a missing file gives: the record's defaults, with the formats and
// the computer's own time zone.
TSettings DefaultSettings() {
  TSettings d;
  d.ZipFormats = Defaults();
  d.NumberOfFormats = 11;
  const TUserZoneChoice own = SystemUserZone();
  d.UserTimeZone = own.Index;
  d.DaylightSavings = own.Daylight;
  return d;
}

// What loading and then saving made of the file, as lines.
std::string LoadAndSave(const std::string& path) {
  TSettings s;
  // A value that is not a default, which loading must overwrite for the record to equal the
  // defaults.
  s.WindowSize = 1;
  const std::optional<std::string> problem = LoadSettings(s, path);
  std::string saved = "saved";
  try {
    SaveSettings(s, path);
  } catch (const IoError& e) {
    saved = e.what();
  }
  // Three lines: the load's problem, the save's result and whether the record equals the defaults;
  // each test compares them as one string.
  return problem.value_or("no problem") + "\n" + saved + "\n" +
         (s == DefaultSettings() ? "defaults" : "not the defaults");
}

struct OddFile {
  const char* name;
  std::function<void(const std::string& path)> make;
  std::string reason;
};

void PrintTo(const OddFile& c, std::ostream* os) { *os << c.name; }

class SpecialFile : public SettingsFile, public ::testing::WithParamInterface<OddFile> {};

// Nothing but a regular file of sensible size is read: anything else is
// reported, the defaults are used, and the save leaves it as it was.
TEST_P(SpecialFile, IsReportedAndLeftAlone) {
  const OddFile& c = GetParam();
  c.make(path_);
  struct stat before {};
  // lstat checks a link itself and not its target; its inode, mode and size must be the same after
  // the save.
  ASSERT_EQ(::lstat(path_.c_str(), &before), 0);

  // Runs in a child, since reading a FIFO or an endless device could block or never end.
  const ChildResult r = InChild([&] { return LoadAndSave(path_); });
  ASSERT_TRUE(r.Exited()) << "status " << r.status << ": " << r.output;
  // Both messages must name the path and the same reason, and the record must hold the defaults.
  EXPECT_EQ(r.output, "The settings could not be read from " + path_ + ": " + c.reason +
                          ". The defaults are used.\n"
                          "The settings could not be saved to " + path_ + ": " + c.reason +
                          "\ndefaults");

  struct stat after {};
  ASSERT_EQ(::lstat(path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"ORVEX.INI"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpecialFile,
    ::testing::Values(
        OddFile{"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                "Not a regular file"},
        OddFile{"EndlessDevice",
                [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
                "Not a regular file"},
        OddFile{"Directory", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
                std::strerror(EISDIR)},
        OddFile{"TooLarge",
                [](const std::string& p) {
                  WriteFile(p, "[Misc]\nWindow Size=800\n");
                  ASSERT_EQ(::truncate(p.c_str(), off_t(MaxSettingsFileSize) + 1), 0);  // sparse
                },
                std::string(std::strerror(EFBIG)) + " (over 8 MB)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, LargestAcceptedFileStillLoads) {
  // The comment line is padded to exactly MaxSettingsFileSize bytes, so a file of exactly the
  // limit is still read.
  std::string text = "[Misc]\nWindow Size=800\n;";
  text.resize(MaxSettingsFileSize, 'x');
  EXPECT_EQ(LoadText(text).WindowSize, 800);
}

// A file size limit makes the save an I/O error with a message, not a kill by
// SIGXFSZ; the old file stays and no temporary file is left.
TEST_F(SettingsFile, FileSizeLimitIsAnIoError) {
  const std::string old = "[Misc]\nWindow Size=800\n";
  WriteFile(path_, old);
  const ChildResult r = InChild([&]() -> std::string {
    ::signal(SIGXFSZ, SIG_DFL);  // as a fresh process has it
    // The limit is set in the child only, after fork, and is below the size of the whole saved
    // file; the save must fail with EFBIG while the child still exits normally.
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "setrlimit failed";
    TSettings s;
    LoadSettings(s, path_);
    try {
      SaveSettings(s, path_);  // the whole file is about 10 kB
    } catch (const IoError& e) {
      return e.what();
    }
    return "saved";
  });
  ASSERT_TRUE(r.Exited()) << "status " << r.status << ": " << r.output;
  // The message must name the path and the EFBIG text, and the old file and folder must be as they
  // were.
  EXPECT_EQ(r.output, "The settings could not be saved to " + path_ + ": " + std::strerror(EFBIG));
  EXPECT_EQ(ReadFile(path_), old);
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"ORVEX.INI"});
}

struct TempCase {
  const char* name;
  std::function<void(const fs::path& file)> make;
  bool removed;
};

// The next save removes what killed saves left (our name pattern, a regular
// file of ours, no save holding it) and nothing else.
TEST_F(SettingsFile, SaveRemovesStaleTemporaryFilesOfItsOwnOnly) {
  int heldFd = -1;
  auto regular = [](const fs::path& f) { WriteFile(f, std::string(4096, 'x')); };
  // Removed: the settings name, a dot and six letters or digits on a regular file of ours that is
  // not locked, even when empty. Kept: other lengths, other characters, another prefix, links,
  // folders, FIFOs, a locked file and another user's file.
  const TempCase cases[] = {
      {"ORVEX.INI.a1B2c3", regular, true},
      {"ORVEX.INI.ZZZZZZ", [](const fs::path& f) { WriteFile(f, ""); }, true},
      {"ORVEX.INI.Held42",
       [&](const fs::path& f) {
         regular(f);  // a save in progress holds its file locked
         // heldFd stays open until the end of the test, so the lock lasts through the save.
         heldFd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
         ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);
       },
       false},
      {"ORVEX.INI.bak", regular, false},
      {"ORVEX.INI.abcdefg", regular, false},
      {"ORVEX.INI.ab-de_", regular, false},
      {"ORVEX.INIxabcdef", regular, false},
      {"OTHER.INI.abcdef", regular, false},
      {"ORVEX.INI.linkxx", [](const fs::path& f) { fs::create_symlink("ORVEX.INI.bak", f); }, false},
      {"ORVEX.INI.dirxxx", [](const fs::path& f) { fs::create_directory(f); }, false},
      {"ORVEX.INI.fifoxx", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, false},
      {"ORVEX.INI.nobody",
       [&](const fs::path& f) {
         regular(f);
         // Without root the chown is skipped and the file is ours, so it is removed; as root it
         // belongs to another user and stays.
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);  // another user's
         }
       },
       ::geteuid() != 0},
  };
  WriteFile(path_, "[Misc]\nWindow Size=800\n");
  for (const TempCase& c : cases) c.make(dir_ / c.name);

  TSettings s;
  LoadSettings(s, path_);
  const ChildResult r = InChild([&] {  // a FIFO among them must not block the save
    SaveSettings(s, path_);
    return std::string("saved");
  });
  ASSERT_TRUE(r.Exited()) << r.output;
  EXPECT_EQ(r.output, "saved");
  // symlink_status looks at each entry itself, not at what a link points to.
  for (const TempCase& c : cases)
    EXPECT_EQ(!fs::exists(fs::symlink_status(dir_ / c.name)), c.removed) << c.name;
  std::size_t expected = 1;
  for (const TempCase& c : cases) expected += !c.removed;
  // The settings file plus the kept entries; any other file means the save left one of its own
  // behind.
  EXPECT_EQ(FilesInDir().size(), expected);  // the save left no file of its own
  ::close(heldFd);
}

}  // namespace
}  // namespace orvex
