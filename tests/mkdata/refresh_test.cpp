// Replacing the data set under a reader, with the real orvex-mkdata as a
// second process: the reader sees the old set or the new one whole and never
// a fatal error, and orvex-mkdata stopped at any step leaves one set complete.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>

#include "data/errors.h"
#include "data/postal_data.h"
#include "mkdata.h"
#include "search/searches.h"
#include "settings/settings.h"
#include "support/datadir_builder.h"

extern char** environ;

namespace orvex {
namespace {

using testing::TempDir;

// Two sets that differ in every file: other record numbers, city offsets,
// county numbers and state codes, so that an index of one read against files
// of the other answers wrongly or reports damage.
struct Set {
  const char* date;
  const char* csv;
  const char* city84101;
  const char* county84101;
};
const Set kA = {"Set A",
                "zip,city,state,county,area_code,utc_offset,observes_dst\n"
                "84101,Alpha,UT,Ada,801,-7,1\n"
                "84070,Sandy,UT,Ada,801,-7,1\n"
                "10001,New York,NY,New York,212,-5,1\n",
                "Alpha", "Ada"};
const Set kB = {"Set B",
                "zip,city,state,county,area_code,utc_offset,observes_dst\n"
                "00501,Holtsville,NY,Suffolk,631,-5,1\n"
                "01001,Agawam,MA,Hampden,413,-5,1\n"
                "10001,New York,NY,New York,212,-5,1\n"
                "59001,Absarokee,MT,Stillwater,406,-7,1\n"
                "84001,Altamont,UT,Duchesne,435,-7,1\n"
                "84101,Beta Junction,UT,Box Elder,385,-7,1\n"
                "84070,Sandy,UT,Salt Lake,801,-7,1\n",
                "Beta Junction", "Box Elder"};

// Runs orvex-mkdata; its exit status (-1 when it did not exit).
int RunMkdata(const std::vector<std::string>& args, const std::string& exitAtStep = "") {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("ORVEX_MKDATA_EXIT_AT_STEP=", 0) != 0) env.push_back(*e);
  if (!exitAtStep.empty()) env.push_back("ORVEX_MKDATA_EXIT_AT_STEP=" + exitAtStep);
  std::vector<std::string> argv = {ORVEX_MKDATA_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  for (auto& s : env) e.push_back(s.data());
  e.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Refresh : public ::testing::Test {
 protected:
  Refresh() {
    for (const Set* s : {&kA, &kB}) std::ofstream(Csv(*s)) << s->csv;
  }
  std::string Csv(const Set& s) const { return (work_.path() / (std::string(s.date) + ".csv")).string(); }
  std::vector<std::string> Compile(const Set& s) const {
    return {"--date", s.date, Csv(s), (work_.path() / "app").string()};
  }
  std::filesystem::path App() const { return work_.path() / "app"; }

  // Which set a reader finds under the app directory now, checked whole.
  const Set* SetInUse() {
    PostalData data(App());
    data.LoadInData();
    const std::string version = data.DataVersionText();
    const Set* set = version.find("Set A") != std::string::npos ? &kA
                     : version.find("Set B") != std::string::npos ? &kB
                                                                  : nullptr;
    if (!set) return nullptr;
    AnswerList list;
    TSearches search(data, list);
    TSettings settings;
    EXPECT_TRUE(data.SetTheZip("84101", settings));
    EXPECT_EQ(data.ZipInfo.City, set->city84101);
    EXPECT_EQ(data.ZipInfo.County, set->county84101);
    bool hasManifest = false;
    EXPECT_EQ(mkdata::CheckManifest(App(), hasManifest), std::vector<std::string>{});
    EXPECT_EQ(mkdata::Check(mkdata::ReadDataDir(App())), std::vector<std::string>{});
    return set;
  }

  TempDir work_;
};

// Stopped before each step of its run in turn (as a kill would stop it),
// orvex-mkdata leaves the old set or the new one in use, complete; the next
// run clears what the stopped one left.
TEST_F(Refresh, StoppedAtEveryStepLeavesOneCompleteSet) {
  struct Start {
    const char* what;
    bool legacyFiles;  // the older layout: the files in the directory itself
  };
  for (const Start start : {Start{"a set of its own", false}, Start{"files of the older layout", true}}) {
    SCOPED_TRACE(start.what);
    auto prepare = [&] {
      std::filesystem::remove_all(App());
      if (!start.legacyFiles) return RunMkdata(Compile(kA)) == 0;
      mkdata::DataSet data;
      std::istringstream in(kA.csv);
      mkdata::ReadCsv(in, "a.csv", data);
      data.versionDate = kA.date;
      std::filesystem::create_directories(App());
      for (const auto& [name, bytes] : mkdata::Compile(data)) std::ofstream(App() / name, std::ios::binary) << bytes;
      return true;
    };
    std::set<const Set*> seen;
    int step = 1;
    for (; step < 200; ++step) {
      SCOPED_TRACE("stopped before step " + std::to_string(step));
      ASSERT_TRUE(prepare());
      const int rc = RunMkdata(Compile(kB), std::to_string(step));
      if (rc == 0) break;
      ASSERT_EQ(rc, 86);
      const Set* inUse = SetInUse();
      ASSERT_NE(inUse, nullptr);
      seen.insert(inUse);
      // The next run clears what the stopped one left.
      ASSERT_EQ(RunMkdata(Compile(kA)), 0);
      ASSERT_EQ(SetInUse(), &kA);
      for (const auto& e : std::filesystem::directory_iterator(App())) {
        const std::string name = e.path().filename();
        EXPECT_TRUE(name == "data" || name.rfind("data.", 0) == 0) << "left behind: " << name;
      }
    }
    EXPECT_GT(step, 10) << "the run has its steps";
    EXPECT_LT(step, 200);
    EXPECT_EQ(seen, (std::set<const Set*>{&kA, &kB})) << "stops before and after the switch were both met";
    EXPECT_EQ(SetInUse(), &kB);
  }
}

// A reader that stays open, as the running program does, while orvex-mkdata
// replaces the data set again and again in another process.
TEST_F(Refresh, RunningReaderNeverMixesSetsOrFails) {
  ASSERT_EQ(RunMkdata(Compile(kA)), 0);
  PostalData data(App());
  data.LoadInData();
  AnswerList list;
  TSearches search(data, list);
  TSettings settings;
  std::set<std::string> cities;
  ASSERT_TRUE(data.SetTheZip("84101", settings));
  cities.insert(data.ZipInfo.City);

  // The writer: a shell loop of refreshes, alternating the two sets.
  const std::string script = "for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do '" + std::string(ORVEX_MKDATA_PATH) +
                             "' --date 'Set B' '" + Csv(kB) + "' '" + App().string() + "' >/dev/null && '" +
                             ORVEX_MKDATA_PATH + "' --date 'Set A' '" + Csv(kA) + "' '" + App().string() +
                             "' >/dev/null || exit 1; done; '" + std::string(ORVEX_MKDATA_PATH) + "' --date 'Set B' '" + Csv(kB) +
                             "' '" + App().string() + "' >/dev/null";
  std::vector<char*> argv = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), const_cast<char*>(script.c_str()),
                             nullptr};
  pid_t writer = 0;
  ASSERT_EQ(posix_spawn(&writer, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
  struct Reap {  // a failed assertion must not leave the writer running
    pid_t& pid;
    ~Reap() {
      if (pid > 0 && ::kill(pid, SIGTERM) == 0) waitpid(pid, nullptr, 0);
    }
  } reap{writer};

  int lookups = 0, status = 0;
  for (;;) {
    const pid_t done = waitpid(writer, &status, WNOHANG);
    try {
      ASSERT_TRUE(data.SetTheZip("84101", settings));
      const bool a = data.ZipInfo.City == kA.city84101 && data.ZipInfo.County == kA.county84101;
      const bool b = data.ZipInfo.City == kB.city84101 && data.ZipInfo.County == kB.county84101;
      ASSERT_TRUE(a || b) << "mixed answer: " << data.ZipInfo.City << " (" << data.ZipInfo.County << ")";
      cities.insert(data.ZipInfo.City);
      // Each search may take up a newer set than the lookup before it.
      search.SearchTheZip("841", settings);
      ASSERT_EQ(list.Items().size(), 1u);
      const std::string& line = list.Items()[0].Text;
      ASSERT_TRUE(line.rfind("84101 Alpha, UT (Ada)", 0) == 0 || line.rfind("84101 Beta Junction, UT (Box Elder)", 0) == 0)
          << "mixed answer: " << line;
      search.SearchTheCity("SAND", settings);
      ASSERT_FALSE(list.Items().empty());
      ASSERT_EQ(list.Items()[0].Text.rfind("84070 Sandy, UT", 0), 0u) << list.Items()[0].Text;
      search.SearchTheCounty("B", settings);
      search.SearchTheArea("801", settings);
    } catch (const FatalDataError& e) {
      FAIL() << "fatal error during a refresh: " << e.what();
    } catch (const IoError& e) {
      FAIL() << "I/O error during a refresh: " << e.what();
    }
    ++lookups;
    if (done == writer) {
      writer = 0;
      break;
    }
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the refreshes ran";
  EXPECT_GT(data.SetSerial(), 0) << "the reader took up a new set";
  // The writer ends on set B, and the last lookup came after it.
  EXPECT_EQ(data.ZipInfo.City, kB.city84101);
  EXPECT_EQ(cities, (std::set<std::string>{kA.city84101, kB.city84101})) << lookups << " lookups";
}

}  // namespace
}  // namespace orvex
