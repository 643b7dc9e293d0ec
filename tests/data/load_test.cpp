// Start-up load: every file the searches open is checked, STATE.DAT,
// COUNTY.DAT, ZIPCODE.IDX and AREA.DAT are read, and the fatal messages when
// a file is missing, unreadable or damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "data/errors.h"
#include "data/messages.h"
#include "data/postal_data.h"
#include "support/datadir_builder.h"

namespace orvex {
namespace {

using testing::DataDirBuilder;
using testing::TempDir;
using testing::U16;
using testing::U32;
using testing::U8;

// Runs the whole load and returns the messages carried by a FatalDataError, or an empty vector
// when the load completes. Any other exception passes through to the test.
std::vector<std::string> FatalMessages(PostalData& data) {
  try {
    data.LoadInData();
  } catch (const FatalDataError& e) {
    return e.messages();
  }
  return {};
}

// A small valid set: two states, one county, one city with one ZIP code.
DataDirBuilder Minimal() {
  DataDirBuilder b;
  // AddState returns the new state's index in STATE.DAT, so ut is 0 and CO8 is 1; counties and
  // cities refer to a state by this index.
  const int ut = b.AddState("UT8");
  b.AddState("CO8");
  b.AddCounty("Salt Lake", ut);
  // The 801 in the ZIP record is what makes AreaIndex[801] hold an offset in the tests below.
  b.AddCity("Salt Lake City", ut, {{"84101", 0, 801, 0x85}});
  return b;
}

TEST(LoadInData, ReadsEveryListWhole) {
  TempDir dir;
  DataDirBuilder b = Minimal();
  b.Write(dir.path());
  PostalData data(dir.path());
  std::vector<std::string> opened;
  // The hook is set before LoadInData so that each file the load reads is recorded, in order.
  data.OnFileOpen = [&](std::string_view name) { opened.emplace_back(name); };
  data.LoadInData();

  // Only these four are read at start; the other data files are checked but not opened.
  EXPECT_EQ(opened, (std::vector<std::string>{"STATE.DAT", "COUNTY.DAT", "ZIPCODE.IDX", "AREA.DAT"}));
  EXPECT_EQ(data.StateList, (std::vector<std::string>{"UT8", "CO8"}));
  ASSERT_EQ(data.CountyList.size(), 1u);
  // Text keeps the name with its terminating NUL byte, and Name() returns it without that byte.
  EXPECT_EQ(data.CountyList[0].Text, std::string("Salt Lake") + '\0');
  EXPECT_EQ(data.CountyList[0].Name(), "Salt Lake");
  EXPECT_EQ(data.CountyList[0].StateCode(), 0);
  EXPECT_EQ(data.CountyList[0].Value, b.CountyIdxOffset(0));
  // ZIP 84101 falls under prefix 841, its first three digits, which indexes ZipIndex directly.
  const TZipIndexEntry& e = data.ZipIndex[841];
  EXPECT_EQ(e.FirstRecord, 0u);
  EXPECT_EQ(e.RecordCount, 1u);
  EXPECT_EQ(e.TopCityOffset, b.CityOffset("Salt Lake City", 0));
  EXPECT_FALSE(data.ZipIndex[840].HasZips());
  // A prefix with no record stays equal to a default entry, which HasZips reports as having no ZIP
  // codes.
  EXPECT_EQ(data.ZipIndex[840], TZipIndexEntry{});
  EXPECT_EQ(data.AreaIndex[801], b.AreaIdxOffset(801));
  EXPECT_EQ(data.AreaIndex[802], NoEntry);
}

TEST(LoadInData, StateLinesKeepOrderDuplicatesAndCase) {
  TempDir dir;
  DataDirBuilder b = Minimal();
  // Duplicate abbreviations, a lower-case line, an empty line inside, a
  // 300-byte line and a lone LF line end; the final CR LF adds nothing.
  b.SetFile("STATE.DAT", "AL3\r\nNY0\r\nNY1\r\n\r\nut8\nTX7" + std::string(297, 'x') + "\r\n");
  b.Write(dir.path());
  PostalData data(dir.path());
  data.LoadInData();
  ASSERT_EQ(data.StateList.size(), 6u);
  EXPECT_EQ(data.StateList[0], "AL3");
  EXPECT_EQ(data.StateList[3], "");
  EXPECT_EQ(data.StateList[4], "ut8");
  // The 300-byte line is cut to 255 bytes.
  EXPECT_EQ(data.StateList[5].size(), 255u);
  // The abbreviation is the first two characters of a line, so both NY lines, at indices 1 and 2,
  // match.
  EXPECT_EQ(data.StateCodesOf("NY"), (std::vector<int>{1, 2}));
  EXPECT_EQ(data.StateAbbreviation(2), "NY");
  EXPECT_EQ(data.StateAbbreviation(3), "");
  EXPECT_EQ(data.StateAbbreviation(4), "ut");
  // An index past the end of the list gives an empty abbreviation rather than failing.
  EXPECT_EQ(data.StateAbbreviation(99), "");
  // Duplicates are collapsed and the result is sorted by byte value, so the empty one comes first
  // and the lower-case "ut" comes after every upper-case one.
  EXPECT_EQ(data.DistinctAbbreviations(), (std::vector<std::string>{"", "AL", "NY", "TX", "ut"}));
}

TEST(LoadInData, StateFileWithoutFinalLineEnd) {
  TempDir dir;
  DataDirBuilder b = Minimal();
  b.SetFile("STATE.DAT", "UT8\r\nCO8");
  b.Write(dir.path());
  PostalData data(dir.path());
  data.LoadInData();
  EXPECT_EQ(data.StateList, (std::vector<std::string>{"UT8", "CO8"}));
}

TEST(LoadInData, CountyEntries) {
  TempDir dir;
  DataDirBuilder b = Minimal();
  b.AddCounty("", 1);           // L = 1: an empty name
  b.AddCounty("Salt Lake", 1);  // the same name in another state stays separate
  b.Write(dir.path());
  PostalData data(dir.path());
  data.LoadInData();
  // The builder appends, so the two new counties follow Minimal's one at indices 1 and 2.
  ASSERT_EQ(data.CountyList.size(), 3u);
  EXPECT_EQ(data.CountyList[1].Name(), "");
  EXPECT_EQ(data.CountyList[1].StateCode(), 1);
  EXPECT_EQ(data.CountyList[2].Name(), "Salt Lake");
  EXPECT_EQ(data.CountyList[2].StateCode(), 1);
}

// An empty COUNTY.DAT is a valid file with no records, not a corrupt one.
TEST(LoadInData, EmptyCountyFileGivesEmptyList) {
  TempDir dir;
  DataDirBuilder b = Minimal();
  b.SetFile("COUNTY.DAT", "");
  b.Write(dir.path());
  PostalData data(dir.path());
  data.LoadInData();
  EXPECT_TRUE(data.CountyList.empty());
}

// Each case damages one file; the load ends with exactly these fatal messages
// and opens no file after the one that failed (except that AREA.DAT is still
// loaded after a ZIPCODE.IDX failure).
struct FatalCase {
  const char* label;
  // A plain function pointer: the captureless lambdas in the cases below convert to it.
  void (*damage)(DataDirBuilder&);
  // string_view matches the type of the msg constants; the test turns these into strings before
  // comparing.
  std::vector<std::string_view> messages;
  std::vector<std::string> opened;
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.label; }

// The order in which the load opens the files when nothing goes wrong.
const std::vector<std::string> kAllFour = {"STATE.DAT", "COUNTY.DAT", "ZIPCODE.IDX", "AREA.DAT"};

class LoadFatal : public ::testing::TestWithParam<FatalCase> {};

// Writes Minimal() with damage done into dir and loads it.
struct LoadOutcome {
  std::vector<std::string> messages;  // fatal ones
  std::vector<std::string> opened;    // the files read, in order
};
// The builder is damaged before it is written, so each call starts from a fresh Minimal() set.
LoadOutcome LoadDamaged(const std::filesystem::path& dir, const std::function<void(DataDirBuilder&)>& damage) {
  DataDirBuilder b = Minimal();
  damage(b);
  b.Write(dir);
  PostalData data(dir);
  LoadOutcome out;
  // The hook captures out by reference; it is only called from within FatalMessages, while out is
  // still alive.
  data.OnFileOpen = [&](std::string_view name) { out.opened.emplace_back(name); };
  out.messages = FatalMessages(data);
  return out;
}

TEST_P(LoadFatal, ReportsExactMessages) {
  const FatalCase& c = GetParam();
  TempDir dir;
  const LoadOutcome r = LoadDamaged(dir.path(), c.damage);
  EXPECT_EQ(r.messages, std::vector<std::string>(c.messages.begin(), c.messages.end()));
  EXPECT_EQ(r.opened, c.opened);
}

// The name generator uses each case's label as the test name.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadFatal,
    ::testing::Values(
        FatalCase{"CountyCutInName",
                  [](DataDirBuilder& b) { b.SetFile("COUNTY.DAT", U8(10) + "Salt"); },
                  {msg::CountyCorrupt}, {"STATE.DAT", "COUNTY.DAT"}},
        FatalCase{"CountyCutInOffset",
                  [](DataDirBuilder& b) { b.SetFile("COUNTY.DAT", U8(5) + "Utah" + U8(0) + U16(0)); },
                  {msg::CountyCorrupt}, {"STATE.DAT", "COUNTY.DAT"}},
        FatalCase{"CountyLengthZero",
                  [](DataDirBuilder& b) { b.AppendToFile("COUNTY.DAT", U8(0) + U32(0)); },
                  {msg::CountyCorrupt}, {"STATE.DAT", "COUNTY.DAT"}},
        FatalCase{"CountyStateBeyondStateList",
                  [](DataDirBuilder& b) { b.AddCounty("Nowhere", 2); },
                  {msg::CountyCorrupt}, {"STATE.DAT", "COUNTY.DAT"}},
        FatalCase{"ZipIndexCutInRecord",
                  [](DataDirBuilder& b) { b.AppendToFile("ZIPCODE.IDX", std::string(12, '\0')); },
                  {msg::ZipIdxCorrupt}, kAllFour},
        FatalCase{"AreaDataCutInRecord",
                  [](DataDirBuilder& b) { b.AppendToFile("AREA.DAT", U16(802) + U16(0)); },
                  {msg::AreaDatCorrupt}, kAllFour},
        FatalCase{"ZipIndexAndAreaDataCut",
                  [](DataDirBuilder& b) {
                    // A single stray byte leaves ZIPCODE.IDX with no whole number of records. A
                    // record there is 2+4+2+4+1 = 13 bytes.
                    b.AppendToFile("ZIPCODE.IDX", "x");
                    // Four bytes where an area record needs more. Both files are reported,
                    // ZIPCODE.IDX first, so the first failure does not stop AREA.DAT from being
                    // read.
                    b.AppendToFile("AREA.DAT", U16(802) + U16(0));
                  },
                  {msg::ZipIdxCorrupt, msg::AreaDatCorrupt}, kAllFour}),
    [](const auto& info) { return std::string(info.param.label); });

// Every file a search opens is checked at start, so that none is found
// missing in the middle of a search: each is named with its path and the
// system's reason, before any file is read.
TEST(LoadInData, EveryMissingSearchFileIsNamedAtStartWithPathAndReason) {
  const std::pair<const char*, std::string_view> files[] = {
      {"STATE.DAT", msg::StateNotFound},     {"COUNTY.DAT", msg::CountyNotFound},
      {"ZIPCODE.IDX", msg::ZipIdxNotFound},  {"AREA.DAT", msg::AreaDatNotFound},
      {"CITY.DAT", msg::CityNotFound},       {"CITY.IDX", msg::CityIdxNotFound},
      {"ZIPCODE.DAT", msg::ZipFileNotFound}, {"COUNTY.IDX", msg::CountyIdxNotFound},
      {"AREA.IDX", msg::AreaIdxNotFound},    {"AREA2.DAT", msg::AreaAnxNotFound},
  };
  // Each file is removed on its own, in a fresh folder, so exactly one message is expected per
  // round.
  for (const auto& [name, notFound] : files) {
    TempDir dir;
    // The init-capture copies the structured binding into the lambda.
    const LoadOutcome r = LoadDamaged(dir.path(), [name = name](DataDirBuilder& b) { b.RemoveFile(name); });
    EXPECT_EQ(r.messages, std::vector<std::string>{testing::MissingFileMessage(notFound, dir.path() / name)});
    // The existence check runs before any file is read, so the hook sees no open at all.
    EXPECT_TRUE(r.opened.empty()) << name;
  }
  // Two at once: both named, in the order of the load.
  TempDir dir;
  // The files are removed in one order but reported in the load's order, ZIPCODE.IDX first.
  const std::vector<std::string> messages = LoadDamaged(dir.path(), [](DataDirBuilder& b) {
                                              b.RemoveFile("COUNTY.IDX");
                                              b.RemoveFile("ZIPCODE.IDX");
                                            }).messages;
  ASSERT_EQ(messages.size(), 2u);
  // The message is the not-found text with its final period replaced by ": path: reason.", for
  // example "Zip Code Index File could not be found." with the path and "No such file or
  // directory".
  EXPECT_EQ(messages[0], "Zip Code Index File could not be found: " + (dir.path() / "ZIPCODE.IDX").string() +
                             ": No such file or directory.");
  EXPECT_EQ(messages[1], "File containing county indexes could not be found: " +
                             (dir.path() / "COUNTY.IDX").string() + ": No such file or directory.");
}

// A file that is there but cannot be read is not called missing.
TEST(LoadInData, UnreadableFileOrFolderGivesTheSystemsReason) {
  struct Case {
    const char* label;
    std::function<void(const std::filesystem::path&)> spoil;
    std::string expected;  // with DIR for the data folder
  };
  const Case cases[] = {
      {"a directory",
       [](const std::filesystem::path& d) {
         std::filesystem::remove(d / "CITY.IDX");
         // A directory under the file's name gives the system's "Is a directory" reason.
         std::filesystem::create_directory(d / "CITY.IDX");
       },
       "File containing city indexes could not be read: DIR/CITY.IDX: Is a directory."},
      {"a FIFO",
       [](const std::filesystem::path& d) {
         std::filesystem::remove(d / "AREA2.DAT");
         // For a FIFO the reason given is "not a regular file", not a system error text.
         ASSERT_EQ(::mkfifo((d / "AREA2.DAT").c_str(), 0600), 0);
       },
       "File containing anxillary area codes could not be read: DIR/AREA2.DAT: not a regular file."},
      {"a link to itself",
       [](const std::filesystem::path& d) {
         std::filesystem::remove(d / "ZIPCODE.DAT");
         // A link that points to itself makes the system report too many levels of symbolic links.
         std::filesystem::create_symlink("ZIPCODE.DAT", d / "ZIPCODE.DAT");
       },
       "Zip Code File could not be read: DIR/ZIPCODE.DAT: Too many levels of symbolic links."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Minimal().Write(dir.path());
    c.spoil(dir.path());
    PostalData data(dir.path());
    std::string expected = c.expected;
    // The DIR placeholder is replaced with this round's temporary folder.
    expected.replace(expected.find("DIR"), 3, dir.path().string());
    EXPECT_EQ(FatalMessages(data), std::vector<std::string>{expected}) << c.label;
  }
}

// Permissions, as a user they keep out (root reads everything: the check runs
// in a child that has become nobody).
std::vector<std::string> FatalMessagesAsAnotherUser(const std::filesystem::path& dir) {
  int fds[2];
  // A failure is returned as a message so that the calling EXPECT shows it.
  if (::pipe(fds) != 0) return {"no pipe"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Only a root process switches users. The group is set before the user, since a process that
    // has given up root can no longer change its group.
    if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
      ::_exit(2);
    PostalData data(dir);
    std::string out;
    for (const std::string& m : FatalMessages(data)) out += m + "\n";
    // Exit codes 2 and 3 tell a failed switch apart from a short write; the parent reports either
    // as a failed child.
    if (::write(fds[1], out.data(), out.size()) != ssize_t(out.size())) ::_exit(3);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  // This reads until the child's end of the pipe closes. The parent closed its own write end
  // first, so the read sees the end of input when the child exits.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A non-zero exit or a signal replaces the messages with one text holding the raw wait status.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"child failed: " + std::to_string(status)};
  std::vector<std::string> messages;
  // Each message was written with a trailing newline, so splitting on newlines leaves no empty
  // last piece.
  for (std::size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
    messages.push_back(out.substr(at, nl - at));
  return messages;
}

TEST(LoadInData, FileOrFolderWithoutReadPermission) {
  TempDir top;
  ::chmod(top.path().c_str(), 0755);
  // The data goes in a subfolder, so that the top folder, opened to all users, lets the other user
  // reach it.
  const std::filesystem::path dir = top.path() / "program";
  Minimal().Write(dir);
  ::chmod(dir.c_str(), 0755);
  // Every file is made readable by all users first; then only ZIPCODE.DAT loses its permissions.
  for (const auto& f : std::filesystem::directory_iterator(dir)) ::chmod(f.path().c_str(), 0644);
  ::chmod((dir / "ZIPCODE.DAT").c_str(), 0);
  EXPECT_EQ(FatalMessagesAsAnotherUser(dir),
            std::vector<std::string>{"Zip Code File could not be read: " + (dir / "ZIPCODE.DAT").string() +
                                     ": Permission denied."});
  // The data folder itself: named once for each file, with the folder's path.
  ::chmod((dir / "ZIPCODE.DAT").c_str(), 0644);
  ::chmod(dir.c_str(), 0);
  const std::vector<std::string> messages = FatalMessagesAsAnotherUser(dir);
  ASSERT_FALSE(messages.empty());
  // With the folder unreadable, the first message names STATE.DAT's kind of file but gives the
  // folder's path, not the file's.
  EXPECT_EQ(messages[0], "File containing state definitions could not be read: " + dir.string() +
                             ": Permission denied.");
  ::chmod(dir.c_str(), 0755);
}

TEST(LoadZIdx, OutOfRangeCodesArePassedOverAndLaterRecordsWin) {
  TempDir dir;
  DataDirBuilder b = Minimal();
  // ZIP index: a prefix of 1000 cannot be held; a second record for 841 replaces the first.
  b.AppendToFile("ZIPCODE.IDX", U16(1000) + U32(0) + U16(1) + U32(0) + U8(0));
  // The second record for 841 replaces Minimal's; its fields 7, 3, 9 and 42 are the values checked
  // below.
  b.AppendToFile("ZIPCODE.IDX", U16(841) + U32(7) + U16(3) + U32(9) + U8(42));
  b.AddAreaRecord(1000, 0);       // cannot be held
  b.AddAreaRecord(65535, 0);
  b.AddAreaRecord(555, 0xFFFFFFFF);  // same as no record
  b.AddAreaRecord(801, 1234);        // a later record for 801 replaces the first
  b.Write(dir.path());
  PostalData data(dir.path());
  data.LoadInData();
  EXPECT_EQ(data.ZipIndex[841], (TZipIndexEntry{7, 3, 9, 42}));
  EXPECT_EQ(data.AreaIndex[801], 1234u);
  EXPECT_EQ(data.AreaIndex[555], NoEntry);
  // Apart from 801, every slot is empty. The records for 1000 and 65535 did not land anywhere and
  // caused no error.
  for (int code = 0; code < AreaCodeCount; ++code) {
    if (code != 801) {
      EXPECT_EQ(data.AreaIndex[code], NoEntry) << code;
    }
  }
}

TEST(DataVersionText, FirstLineOfZipverOnly) {
  struct Case {
    const char* content;
    const char* text;
  } cases[] = {
      {"June 1999\r\n", "This version of the Zip Code Data was updated in June 1999."},
      {"March 2001\r\nsecond line\r\n", "This version of the Zip Code Data was updated in March 2001."},
      {"May 2000", "This version of the Zip Code Data was updated in May 2000."},
      {"", "This version of the Zip Code Data was updated in ."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    DataDirBuilder b = Minimal();
    b.SetVersionFile(c.content);
    b.Write(dir.path());
    // DataVersionText is called on a PostalData that was never loaded; it reads ZIPVER.DAT on its
    // own.
    EXPECT_EQ(PostalData(dir.path()).DataVersionText(), c.text) << c.content;
  }
}

TEST(DataVersionText, MissingFileAndLongLine) {
  TempDir dir;
  DataDirBuilder b = Minimal();
  b.RemoveFile("ZIPVER.DAT");
  b.Write(dir.path());
  // A missing ZIPVER.DAT gives this fixed text and is not fatal.
  EXPECT_EQ(PostalData(dir.path()).DataVersionText(),
            "Unable to locate file containing version date of Zip Code Data.");

  // The same builder is written again into the same folder, with the version file restored as one
  // 400-byte line.
  b.SetFile("ZIPVER.DAT", std::string(400, 'y'));
  b.Write(dir.path());
  const std::string text = PostalData(dir.path()).DataVersionText();
  // The whole sentence is cut to 255 characters: the 49-character lead-in leaves room for 206
  // more.
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.rfind("This version of the Zip Code Data was updated in yyy", 0), 0u);
}

}  // namespace
}  // namespace orvex

namespace orvex {
namespace {

// The texts users see and support documents quote: pinned letter for letter.
TEST(FatalMessages, ExactTexts) {
  const std::pair<std::string_view, const char*> texts[] = {
      {msg::StateNotFound, "File containing state definitions could not be found."},
      {msg::CountyNotFound, "File containing county definitions could not be found."},
      {msg::CountyCorrupt, "File containing county definitions is corrupt."},
      {msg::CountyIdxNotFound, "File containing county indexes could not be found."},
      {msg::CountyIdxCorrupt, "File containing county indexes is corrupt."},
      {msg::ZipIdxNotFound, "Zip Code Index File could not be found."},
      {msg::ZipIdxCorrupt, "Zip Code Index File is corrupt."},
      {msg::ZipFileNotFound, "Zip Code File could not be found."},
      {msg::ZipFileCorrupt, "Zip Code File is corrupt."},
      {msg::CityNotFound, "File containing city definitions could not be found."},
      {msg::CityCorrupt, "File containing city definitions is corrupt."},
      {msg::CitySeekFailed, "Seek in City File failed."},
      {msg::CityIdxNotFound, "File containing city indexes could not be found."},
      {msg::CityIdxCorrupt, "File containing city indexes is corrupt."},
      {msg::AreaDatNotFound, "Area Code Data File could not be found."},
      {msg::AreaDatCorrupt, "Area Code Data File is corrupt."},
      {msg::AreaIdxNotFound, "File containing area code indexes could not be found."},
      {msg::AreaIdxCorrupt, "File containing area code indexes is corrupt."},
      {msg::AreaAnxNotFound, "File containing anxillary area codes could not be found."},
      {msg::AreaAnxCorrupt, "File containing anxillary area codes is corrupt."},
  };
  // string_view compared with const char* compares the characters, not the pointers.
  for (const auto& [constant, text] : texts) EXPECT_EQ(constant, text);
}

}  // namespace
}  // namespace orvex
