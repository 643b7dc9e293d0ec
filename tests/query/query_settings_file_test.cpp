// orvex-query reads ORVEX.INI as the program does: a settings file that is not
// a regular file is noted, the defaults are used, and nothing waits on it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "search/sample_data.h"

namespace orvex {
namespace {

using namespace orvex::testing;
namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

struct SpecialIni {
  const char* name;
  std::function<void(const std::string& path)> make;
};

void PrintTo(const SpecialIni& c, std::ostream* os) { *os << c.name; }

class QuerySettingsFile : public ::testing::TestWithParam<SpecialIni> {};

TEST_P(QuerySettingsFile, SpecialFileIsNotedAndNeverWaitedOn) {
  TempDir dir;
  SampleData().Write(dir.path() / "data");
  const std::string ini = (dir.path() / "ORVEX.INI").string();
  GetParam().make(ini);

  // timeout(1) ends a run that blocks, so a regression fails instead of hanging.
  const std::string cmd = "timeout 120 '" + std::string(ORVEX_QUERY_PATH) + "' --data '" +
                          (dir.path() / "data").string() + "' --ini '" + ini +
                          "' lookup 84101 --format '[CITY] [COUNTY]' >'" +
                          (dir.path() / "out").string() + "' 2>'" + (dir.path() / "err").string() + "'";
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(Slurp(dir.path() / "out"), "Salt Lake City Salt Lake\n");
  EXPECT_EQ(Slurp(dir.path() / "err"), "orvex-query: The settings could not be read from " + ini +
                                           ": Not a regular file. The defaults are used.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuerySettingsFile,
    ::testing::Values(
        SpecialIni{"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        SpecialIni{"EndlessDevice",
                   [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex
