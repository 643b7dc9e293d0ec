/*
 * Checks the zip data version message built from the first line of ZIPVER.DAT, and the mapping
 * from a program path to its data directory and data file paths. Each ZipVersion test gets its own
 * temporary directory, made in SetUp and removed in TearDown, and Write replaces the file there
 * before each call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mainwin/data_version.h"

namespace orvex {
namespace {

class ZipVersion : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    // The random seed and the test's name keep the directories of different tests and runs apart.
    dir = std::filesystem::temp_directory_path() /
          ("orvex_zipver_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void Write(const std::string& bytes) {
    std::ofstream(dir / "ZIPVER.DAT", std::ios::binary) << bytes;
  }
};

TEST_F(ZipVersion, FirstLineOnly) {
  struct Case {
    const char* bytes;
    const char* line;
  };
  const Case cases[] = {
      {"October 1999\r\nSecond line\r\n", "October 1999"},
      {"March 2000", "March 2000"},  // no line ending
      {"June 2001\nrest", "June 2001"},
      {"", ""},
  };
  // The CR LF or LF ending is not part of the line, text after it is ignored, and an empty file
  // still gives the whole sentence with nothing in the gap.
  for (const auto& c : cases) {
    Write(c.bytes);
    EXPECT_EQ(ZipVersionMessage(dir.string()),
              std::string("This version of the Zip Code Data was updated in ") + c.line + ".");
  }
}

TEST_F(ZipVersion, LongLineIsCutAndMissingFileIsANotice) {
  Write(std::string(400, 'x') + "\r\n");
  const std::string m = ZipVersionMessage(dir.string());
  // The 49-character sentence start plus 400 characters exceeds the limit, so the message is cut
  // to 255 characters in all.
  EXPECT_EQ(m.size(), 255u);
  EXPECT_EQ(m.substr(0, 49), "This version of the Zip Code Data was updated in ");
  std::filesystem::remove(dir / "ZIPVER.DAT");
  EXPECT_EQ(ZipVersionMessage(dir.string()),
            "Unable to locate file containing version date of Zip Code Data.");
}

TEST(DataDir, DirectoryOfTheProgram) {
  EXPECT_EQ(DataDirOf("/opt/orvex/orvex"), "/opt/orvex");
  EXPECT_EQ(DataDirOf("/orvex"), "/");
  // A bare name gives the current directory, and a file at the root gives the root itself, so
  // DataFilePath must not double the slash.
  EXPECT_EQ(DataDirOf("orvex"), ".");
  EXPECT_EQ(DataFilePath("/", "STATE.DAT"), "/STATE.DAT");
  EXPECT_EQ(DataFilePath("/opt/orvex", "STATE.DAT"), "/opt/orvex/STATE.DAT");
}

}  // namespace
}  // namespace orvex
