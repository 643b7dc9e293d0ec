// Data sets as orvex-mkdata writes them: the manifest and what it catches,
// the link to the set in use, and --check's bounded reading.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "data/crc32c.h"
#include "data/data_set.h"
#include "data/errors.h"
#include "data/messages.h"
#include "data/postal_data.h"
#include "mkdata.h"
#include "settings/settings.h"
#include "support/datadir_builder.h"

namespace orvex {
namespace {

using testing::TempDir;

// Latitude and longitude columns are added, and the Puerto Rico city and county are written in
// UTF-8.
constexpr const char* kZips =
    "zip,city,state,county,area_code,utc_offset,observes_dst,latitude,longitude\n"
    "84101,Salt Lake City,UT,Salt Lake,801,-7,1,40.7561,-111.8999\n"
    "84070,Sandy,UT,Salt Lake,801,-7,1,40.5773,-111.8819\n"
    "10001,New York,NY,New York,212,-5,1,40.750636,-73.997177\n"
    "00501,Holtsville,NY,Suffolk,631,-5,1,40.8154,-73.0451\n"
    "00680,Mayag\xC3\xBC" "ez,PR,Mayag\xC3\xBC" "ez,787,-4,0,18.2048,-67.1277\n";
// One area row, with LF line ends.
constexpr const char* kAreas = "area_code,line1,line2\n800,Toll-free number,Free to the caller\n";

// A different date gives a different set, which the WriteDataDir tests use to make a refresh write
// a new directory.
mkdata::DataFiles Compiled(const std::string& date = "October 2026") {
  mkdata::DataSet data;
  std::istringstream zips(kZips), areas(kAreas);
  mkdata::ReadCsv(zips, "zips.csv", data);
  mkdata::ReadCsv(areas, "areas.csv", data);
  data.versionDate = date;
  return mkdata::Compile(data);
}

// Reads the whole file as raw bytes.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Overwrites the file with exactly these bytes, truncating what was there.
void Spill(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// "123456789" is the standard CRC-32C check input, whose value is E3069283; after that, the CRC of
// the first cut bytes, given as the start value for the rest, must yield the CRC of the whole.
TEST(Crc32c, KnownValueAndPiecewise) {
  const std::string text = "123456789";
  EXPECT_EQ(Crc32c(0, text.data(), text.size()), 0xE3069283u);
  std::string long_text;
  for (int i = 0; i < 1000; ++i) long_text += static_cast<char>(i * 7);
  const std::uint32_t whole = Crc32c(0, long_text.data(), long_text.size());
  // The cuts fall on both sides of an 8-byte boundary and next to either end.
  for (std::size_t cut : {1u, 7u, 8u, 9u, 500u, 999u})
    EXPECT_EQ(Crc32c(Crc32c(0, long_text.data(), cut), long_text.data() + cut, long_text.size() - cut), whole)
        << "cut at " << cut;
}

// An entry of size 0 and CRC 0 must round-trip too; then flipping bit 2 of any single byte,
// dropping the last byte, or an empty text must each make ParseManifest refuse.
TEST(Manifest, ReadsBackAndRefusesAnyChangedByte) {
  const std::vector<ManifestEntry> entries = {{"STATE.DAT", 20, 0x12345678}, {"CITY.DAT", 0, 0}};
  const std::string text = ManifestText(entries);
  ASSERT_EQ(ParseManifest(text), entries);
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string damaged = text;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x04);
    EXPECT_FALSE(ParseManifest(damaged).has_value()) << "byte " << at << " changed";
  }
  EXPECT_FALSE(ParseManifest(text.substr(0, text.size() - 1)).has_value());
  EXPECT_FALSE(ParseManifest("").has_value());
}

// One changed byte in any file of a set is caught at start, by the program's
// load and by --check, and named: the answers would otherwise be wrong without
// a word ("New York, JY").
TEST(ManifestCheck, OneChangedByteInEachFileIsNamed) {
  // A fresh directory for each file name, so the damage of one round does not carry into the next.
  for (std::string_view name : DataFileNames) {
    SCOPED_TRACE(std::string(name));
    TempDir dir;
    mkdata::WriteDataDir(Compiled(), dir.path());
    const std::filesystem::path file = dir.path() / "data" / std::string(name);
    std::string bytes = Slurp(file);
    ASSERT_FALSE(bytes.empty());
    // Flipping the low bit of the middle byte keeps the file's size, so only its CRC can give it
    // away.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
    Spill(file, bytes);

    PostalData data(dir.path());
    try {
      data.LoadInData();
      ADD_FAILURE() << "the damaged set loaded";
    } catch (const FatalDataError& e) {
      // Exactly one message, the damaged-file message for this name.
      EXPECT_EQ(e.messages(), std::vector<std::string>{msg::DataFileDamaged(name)});
    }
    bool hasManifest = false;
    // CheckManifest reports whether it found a manifest through hasManifest, and here gives one
    // problem that begins with the file's name.
    const auto problems = mkdata::CheckManifest(dir.path(), hasManifest);
    EXPECT_TRUE(hasManifest);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind(std::string(name) + ": its CRC-32C is", 0), 0u) << problems[0];
  }
}

TEST(ManifestCheck, ShortenedFileAndDamagedManifestAreNamed) {
  TempDir dir;
  mkdata::WriteDataDir(Compiled(), dir.path());
  const std::filesystem::path data = dir.path() / "data";
  std::filesystem::resize_file(data / "COUNTY.DAT", 0);  // "()" and no county found, before
  PostalData shortened(dir.path());
  EXPECT_THROW(
      try { shortened.LoadInData(); } catch (const FatalDataError& e) {
        EXPECT_EQ(e.messages().front(), msg::DataFileDamaged("COUNTY.DAT"));
        throw;
      },
      FatalDataError);

  std::string manifest = Slurp(data / "MANIFEST");
  // Changing the second character of the STATE.DAT name inside MANIFEST spoils the manifest
  // itself, so its own damage message comes first.
  manifest[manifest.find("STATE.DAT") + 1] = 'X';
  Spill(data / "MANIFEST", manifest);
  PostalData damagedManifest(dir.path());
  try {
    damagedManifest.LoadInData();
    ADD_FAILURE() << "a damaged manifest was accepted";
  } catch (const FatalDataError& e) {
    EXPECT_EQ(e.messages().front(), msg::ManifestDamaged);
  }
}

// A set reached through the link always came with a manifest: without one,
// or with something else of that name, its files are vouched for by nothing,
// and the readers and --check refuse it. Files in the directory itself may
// go without.
TEST(ManifestCheck, LinkedSetWithoutARegularManifestIsDamaged) {
  // Each case puts something other than a regular file, or nothing at all, where MANIFEST was.
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> put;  // in place of the manifest
  } cases[] = {
      {"deleted", [](const std::filesystem::path&) {}},
      {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
      {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link to /dev/null", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); }},
      {"link to nothing", [](const std::filesystem::path& p) { std::filesystem::create_symlink("nowhere", p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    mkdata::WriteDataDir(Compiled(), dir.path());
    const std::filesystem::path manifest = dir.path() / "data" / "MANIFEST";
    std::filesystem::remove(manifest);
    c.put(manifest);
    PostalData data(dir.path());
    try {
      data.LoadInData();
      ADD_FAILURE() << "the set loaded";
    } catch (const FatalDataError& e) {
      EXPECT_EQ(e.messages(), std::vector<std::string>{std::string(msg::ManifestDamaged)});
    }
    // hasManifest starts true, so the check shows that CheckManifest sets it false.
    bool hasManifest = true;
    const auto problems = mkdata::CheckManifest(dir.path(), hasManifest);
    EXPECT_FALSE(hasManifest);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("MANIFEST: ", 0), 0u) << problems[0];

    // The same files named directly, as a directory of their own.
    PostalData flat(std::filesystem::read_symlink(dir.path() / "data").is_absolute()
                        ? std::filesystem::read_symlink(dir.path() / "data")
                        : dir.path() / std::filesystem::read_symlink(dir.path() / "data"));
    // Reached directly, a set with no manifest loads, but anything else named MANIFEST is still
    // refused.
    if (std::string(c.what) == "deleted") {
      EXPECT_NO_THROW(flat.LoadInData());
    } else {
      EXPECT_THROW(flat.LoadInData(), FatalDataError) << "something else named MANIFEST";
    }
  }
}

TEST(ManifestCheck, SetWithoutManifestLoadsAsBefore) {
  TempDir dir;
  // The compiled files go loose into the app directory, with no link and no manifest.
  for (const auto& [name, bytes] : Compiled()) Spill(dir.path() / name, bytes);
  PostalData data(dir.path());
  ASSERT_NO_THROW(data.LoadInData());
  ASSERT_TRUE(data.SetTheZip("10001", TSettings{}));
  EXPECT_EQ(data.ZipInfo.City + ", " + data.ZipInfo.State, "New York, NY");
}

TEST(ManifestCheck, LinkToNothingReadsAsMissingFiles) {
  TempDir dir;
  // The link names a directory that does not exist.
  std::filesystem::create_directory_symlink("data.0badf00d", dir.path() / "data");
  PostalData data(dir.path());
  try {
    data.LoadInData();
    ADD_FAILURE() << "no error";
  } catch (const FatalDataError& e) {
    // Named once, with the set's folder, not once for every file.
    EXPECT_EQ(e.messages(), std::vector<std::string>{testing::MissingFileMessage(
                                msg::StateNotFound, dir.path() / "data.0badf00d")});
  }
}

// A file far larger than any data set is named without being read into
// memory (a 3 GB file took 10 GB before); the manifest check reads in pieces.
TEST(CheckBounds, HugeFileIsNamedWithoutBeingRead) {
  TempDir dir;
  mkdata::WriteDataDir(Compiled(), dir.path());
  const std::filesystem::path zipDat = dir.path() / "data" / "ZIPCODE.DAT";
  // 3 << 30 is 3221225472 bytes, the size both messages below begin with.
  std::filesystem::resize_file(zipDat, 3ull << 30);  // sparse: no disk space taken
  struct rusage before {};
  ::getrusage(RUSAGE_SELF, &before);
  std::vector<std::string> unread;
  // ReadDataDir leaves the oversized file out of the map and describes it in unread instead.
  const mkdata::DataFiles files = mkdata::ReadDataDir(dir.path(), &unread);
  bool hasManifest = false;
  const auto problems = mkdata::CheckManifest(dir.path(), hasManifest);
  struct rusage after {};
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(files.count("ZIPCODE.DAT"), 0u);
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(unread[0].rfind("ZIPCODE.DAT: 3221225472 bytes, more than the", 0), 0u) << unread[0];
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("ZIPCODE.DAT: 3221225472 bytes; the manifest lists", 0), 0u) << problems[0];
  // ru_maxrss is counted in kilobytes, so the bound is 256 × 1024 KB, far below the 3 GB file.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024) << "kilobytes more at the peak";
}

// The same input compiles to the same directory, so the link is kept; a new date makes a new
// directory, and the old one, held by no reader, is deleted.
TEST(WriteDataDir, SameSetCompiledAgainKeepsItsDirectory) {
  TempDir dir;
  mkdata::WriteDataDir(Compiled(), dir.path());
  const auto first = std::filesystem::read_symlink(dir.path() / "data");
  mkdata::WriteDataDir(Compiled(), dir.path());
  EXPECT_EQ(std::filesystem::read_symlink(dir.path() / "data"), first);
  mkdata::WriteDataDir(Compiled("November 2026"), dir.path());
  EXPECT_NE(std::filesystem::read_symlink(dir.path() / "data"), first);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / first)) << "a set no one holds is removed";
}

// Directories that merely share the "data." prefix are left alone by both refreshes.
TEST(WriteDataDir, LeavesOtherDirectoriesAlone) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "data.backup");
  std::filesystem::create_directories(dir.path() / "data.1234567");
  mkdata::WriteDataDir(Compiled(), dir.path());
  mkdata::WriteDataDir(Compiled("November 2026"), dir.path());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data.backup"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data.1234567"));
}

// A loaded reader keeps its set on disk through a refresh; its next lookup moves to the new set
// and SetSerial counts 1.
TEST(WriteDataDir, SetHeldByAReaderStaysUntilReleased) {
  TempDir dir;
  mkdata::WriteDataDir(Compiled(), dir.path());
  const auto first = std::filesystem::read_symlink(dir.path() / "data");
  {
    PostalData running(dir.path());
    running.LoadInData();
    mkdata::WriteDataDir(Compiled("November 2026"), dir.path());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / first / "CITY.DAT"));
    EXPECT_TRUE(running.SetTheZip("84070", TSettings{}));
    EXPECT_EQ(running.SetSerial(), 1) << "the lookup took up the new set";
  }
  mkdata::WriteDataDir(Compiled("December 2026"), dir.path());
  std::size_t sets = 0;
  // Counts every entry except the link itself.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) sets += e.path().filename() != "data";
  EXPECT_EQ(sets, 1u) << "released sets are removed by the next refresh";
}

// A query that holds the old set at the switch lets go in milliseconds; the
// refresh waits for it instead of leaving the set behind.
TEST(WriteDataDir, SetOfABriefReaderGoesWithThisRefresh) {
  TempDir dir;
  mkdata::WriteDataDir(Compiled(), dir.path());
  const auto first = std::filesystem::read_symlink(dir.path() / "data");
  // Held in an optional so the other thread can destroy the reader while WriteDataDir is still
  // waiting.
  std::optional<PostalData> reader(std::in_place, dir.path());
  reader->LoadInData();
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    reader.reset();
  });
  mkdata::WriteDataDir(Compiled("November 2026"), dir.path());
  release.join();
  // The refresh waited out the 150 ms hold, then removed the first set.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / first));
}

}  // namespace
}  // namespace orvex
