// Lock-file named objects against real processes: a name held by a live
// process is seen, the one check-and-create step, and a holder killed with
// SIGKILL never leaves the name taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/posix/lock_file_objects.h"
#include "support/scoped_env.h"

namespace orvex::platform {
namespace {

std::string selfExe;

// The helper process: holds NAME in DIR with SIZE bytes, writes its pid into
// the memory, tells the parent through fd 1 and waits to be killed.
int holdAndWait(const char* dir, const char* name, const char* size) {
  LockFileObjects objects(dir);
  auto held = objects.create(name, std::strtoul(size, nullptr, 10));
  if (!held) return 2;
  std::string pid = std::to_string(::getpid());
  auto mem = held->memory();
  std::memcpy(mem.data(), pid.data(), std::min(mem.size(), pid.size()));
  const char line[] = "held\n";
  if (::write(1, line, sizeof line - 1) < 0) return 3;
  for (;;) ::pause();
}

class Holder {
 public:
  Holder(const std::string& dir, const std::string& name, std::size_t size) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      std::string sz = std::to_string(size);
      ::execl(selfExe.c_str(), selfExe.c_str(), "--hold", dir.c_str(), name.c_str(), sz.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    char buf[8] = {};
    ssize_t n = ::read(fds[0], buf, 5);  // blocks until the child holds the name
    ::close(fds[0]);
    ready_ = n == 5 && std::string(buf, 5) == "held\n";
  }
  ~Holder() { kill(); }
  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

class NamedObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orvex-named-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(NamedObjects, KilledHolderNeverLocksTheNameOut) {
  Holder other(dir, "ORVEX321Z", 10);
  ASSERT_TRUE(other.ready());
  LockFileObjects objects(dir);

  // While it lives, the name is taken and its memory is shared.
  auto seen = objects.open("ORVEX321Z");
  ASSERT_NE(seen, nullptr);
  EXPECT_TRUE(seen->alreadyExisted());
  std::string pid = std::to_string(other.pid());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(seen->memory().data()), pid.size()), pid);
  auto joined = objects.create("ORVEX321Z", 10);
  ASSERT_NE(joined, nullptr);
  EXPECT_TRUE(joined->alreadyExisted());
  seen.reset();
  joined.reset();

  other.kill();  // SIGKILL: no clean-up of its own runs
  ASSERT_TRUE(std::filesystem::exists(dir + "/ORVEX321Z.lock"));  // the stale file stays
  EXPECT_EQ(objects.open("ORVEX321Z"), nullptr);
  auto mine = objects.create("ORVEX321Z", 10);
  ASSERT_NE(mine, nullptr);
  EXPECT_FALSE(mine->alreadyExisted());
  // A new object starts zeroed, whatever the dead holder wrote.
  for (std::byte b : mine->memory()) EXPECT_EQ(b, std::byte{0});
  EXPECT_EQ(mine->memory().size(), 10u);
}

TEST_F(NamedObjects, NameIsFreeOnlyWhenEveryHandleIsGone) {
  LockFileObjects objects(dir);
  auto block = objects.create("IFCO9ZTW", 107);
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(block->alreadyExisted());
  EXPECT_EQ(block->memory().size(), 107u);
  auto mutex = objects.create("AG48xMwC", 0);
  ASSERT_NE(mutex, nullptr);
  EXPECT_TRUE(mutex->memory().empty());

  auto second = objects.create("IFCO9ZTW", 107);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->alreadyExisted());
  block->memory()[5] = std::byte{42};
  EXPECT_EQ(second->memory()[5], std::byte{42});

  block.reset();
  EXPECT_NE(objects.open("IFCO9ZTW"), nullptr);
  second.reset();
  EXPECT_EQ(objects.open("IFCO9ZTW"), nullptr);
  EXPECT_NE(objects.open("AG48xMwC"), nullptr);
}

TEST_F(NamedObjects, RefusesUnsafeNamesAndFolders) {
  LockFileObjects objects(dir);
  for (const char* bad : {"", "../escape", "a/b", "name with blank", ".hidden"})
    EXPECT_EQ(objects.create(bad, 10), nullptr) << bad;

  // A folder that is not ours, or a symbolic link, is not used.
  std::string link = dir + "/link";
  ASSERT_EQ(::symlink(dir.c_str(), link.c_str()), 0);
  LockFileObjects viaLink(link);
  EXPECT_TRUE(viaLink.dir().empty());
  EXPECT_EQ(viaLink.create("ORVEX321Z", 10), nullptr);

  // A world-writable folder of ours is made private before use.
  std::string open = dir + "/open";
  ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
  ::chmod(open.c_str(), 0777);
  LockFileObjects fixed(open);
  struct stat st {};
  ASSERT_EQ(::stat(open.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

using ::orvex::testing::ScopedEnv;

struct Planted {
  const char* name;
  bool needsRoot;  // only root can give a file to another user
  std::function<void(const std::string& at, const std::string& scratch)> plant;
  bool sharedUsed;  // the folder in TMPDIR is used (else the cache one)
};

void PrintTo(const Planted& p, std::ostream* os) { *os << p.name; }

class FallbackFolder : public NamedObjects, public ::testing::WithParamInterface<Planted> {};

constexpr uid_t Nobody = 65534;

// Without a runtime folder the names live in TMPDIR/orvex-UID, which another
// user can occupy first. Whatever is planted there, the program still gets
// its names, in a folder nobody else controls, and leaves the plant alone.
TEST_P(FallbackFolder, PlantedFolderOrLinkNeverStopsTheProgram) {
  const Planted& p = GetParam();
  if (p.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's file";
  const std::string shared = dir + "/tmp", cache = dir + "/cache", scratch = dir + "/scratch";
  ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(::mkdir(scratch.c_str(), 0700), 0);
  const std::string at = shared + "/orvex-" + std::to_string(::getuid());
  p.plant(at, scratch);
  struct stat before {};
  if (!p.sharedUsed) {
    ASSERT_EQ(::lstat(at.c_str(), &before), 0);
  }

  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr), tmp("TMPDIR", shared.c_str()),
      xdgCache("XDG_CACHE_HOME", cache.c_str());
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const std::string expected = p.sharedUsed ? at : cache + "/orvex/run-" + host;

  LockFileObjects objects;
  EXPECT_EQ(objects.dir(), expected);
  auto mark = objects.create(InstanceMarkName, 10);
  ASSERT_NE(mark, nullptr);
  EXPECT_FALSE(mark->alreadyExisted());
  ASSERT_NE(objects.create(HookBlockName, 107), nullptr);
  ASSERT_NE(objects.create(HookMutexName, 0), nullptr);
  // A second start makes the same choice and finds the first.
  LockFileObjects second;
  auto seen = second.open(InstanceMarkName);
  ASSERT_NE(seen, nullptr);
  EXPECT_TRUE(seen->alreadyExisted());

  struct stat st {};
  ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  if (!p.sharedUsed) {  // the plant is left exactly as it was
    struct stat after {};
    ASSERT_EQ(::lstat(at.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
  // Nothing was made or changed where a plant pointed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch), {}),
            std::string(p.name) == "OurOpenFolderWithPlantedFiles" ? 1 : 0);
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

INSTANTIATE_TEST_SUITE_P(
    Plants, FallbackFolder,
    ::testing::Values(
        Planted{"Nothing", false, [](const std::string&, const std::string&) {}, true},
        Planted{"OtherUsersOpenFolder", true,
                [](const std::string& at, const std::string&) {
                  ASSERT_EQ(::mkdir(at.c_str(), 0777), 0);
                  ASSERT_EQ(::chmod(at.c_str(), 0777), 0);
                  ASSERT_EQ(::chown(at.c_str(), Nobody, Nobody), 0);
                },
                false},
        Planted{"OtherUsersPrivateFolder", true,
                [](const std::string& at, const std::string&) {
                  ASSERT_EQ(::mkdir(at.c_str(), 0700), 0);
                  ASSERT_EQ(::chown(at.c_str(), Nobody, Nobody), 0);
                },
                false},
        Planted{"LinkToAFolder", false,
                [](const std::string& at, const std::string& scratch) {
                  ASSERT_EQ(::symlink(scratch.c_str(), at.c_str()), 0);
                },
                false},
        Planted{"OtherUsersLink", true,
                [](const std::string& at, const std::string& scratch) {
                  ASSERT_EQ(::symlink(scratch.c_str(), at.c_str()), 0);
                  ASSERT_EQ(::lchown(at.c_str(), Nobody, Nobody), 0);
                },
                false},
        Planted{"DanglingLink", false,
                [](const std::string& at, const std::string& scratch) {
                  ASSERT_EQ(::symlink((scratch + "/missing").c_str(), at.c_str()), 0);
                },
                false},
        Planted{"PlainFile", false,
                [](const std::string& at, const std::string&) { Write(at, "x"); }, false},
        // Our own folder left open: made private, and files others put in it
        // meanwhile are replaced, never followed.
        Planted{"OurOpenFolderWithPlantedFiles", true,
                [](const std::string& at, const std::string& scratch) {
                  ASSERT_EQ(::mkdir(at.c_str(), 0777), 0);
                  ASSERT_EQ(::chmod(at.c_str(), 0777), 0);
                  Write(scratch + "/victim", "keep");
                  ASSERT_EQ(::symlink((scratch + "/victim").c_str(), (at + "/ORVEX321Z.lock").c_str()),
                            0);
                  Write(at + "/IFCO9ZTW.lock", std::string(107, 'x'));
                  ASSERT_EQ(::chown((at + "/IFCO9ZTW.lock").c_str(), Nobody, Nobody), 0);
                  ASSERT_EQ(::symlink((scratch + "/made").c_str(), (at + "/AG48xMwC.guard").c_str()), 0);
                },
                true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NamedObjects, RuntimeFolderComesFirstWhenItIsOurs) {
  const std::string runtime = dir + "/run";
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
  EXPECT_EQ(LockFileObjects::defaultDirs().front(), runtime + "/orvex");
  LockFileObjects objects;
  EXPECT_EQ(objects.dir(), runtime + "/orvex");

  const std::string relative = "run";
  ScopedEnv notAbsolute("XDG_RUNTIME_DIR", relative.c_str());
  EXPECT_NE(LockFileObjects::defaultDirs().front(), "run/orvex");
}

}  // namespace
}  // namespace orvex::platform

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--hold")
    return orvex::platform::holdAndWait(argv[2], argv[3], argv[4]);
  orvex::platform::selfExe = std::filesystem::canonical("/proc/self/exe").string();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
