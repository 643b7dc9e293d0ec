// Several real processes on the real named objects: one runs, a second start
// is refused and leaves the first alone, and a killed one leaves nothing that
// blocks the next start.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "mainwin/program.h"
#include "support/datadir_builder.h"

namespace orvex {
namespace {

// One started probe with its output pipe.
class Probe {
 public:
  Probe(const std::string& dataDir, const std::string& lockDir) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execl(ORVEX_PROBE_EXE, ORVEX_PROBE_EXE, dataDir.c_str(), lockDir.c_str(), nullptr);
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~Probe() {
    Kill();
    if (out_ >= 0) close(out_);
  }
  // The next line of output, waiting at most the time-out (empty on none).
  std::string Line(std::chrono::seconds timeout = std::chrono::seconds(30)) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{out_, POLLIN, 0};
      const int ms = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (poll(&p, 1, std::max(ms, 1)) <= 0) break;
      char c;
      if (read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }
  bool Alive() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  // Waits for the end and returns the exit status (-1 when killed).
  int Wait() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(SingleInstance, SecondStartRefusedAndKilledInstanceLeavesNoStaleMark) {
  testing::TempDir dir;
  const auto data = dir.path() / "data";
  const auto locks = dir.path() / "locks";
  const auto ini = dir.path() / "ORVEX.INI";
  testing::DataDirBuilder b;
  b.AddCity("Salt Lake City", b.AddState("UT8"), {{"84101", 0, 801, 2}});
  b.AddCounty("Salt Lake", 0);
  b.Write(data);
  setenv("ORVEX_INI", ini.c_str(), 1);
  std::ofstream(ini) << "[Misc]\nLast Search=4\n";

  Probe first(data.string(), locks.string());
  ASSERT_EQ(first.Line(), "RUNNING");

  Probe second(data.string(), locks.string());
  EXPECT_EQ(second.Line(), std::string("BOX:") + AlreadyRunningMessage);
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_TRUE(first.Alive()) << "the first instance keeps running";
  std::ifstream in(ini);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "[Misc]\nLast Search=4\n") << "the refused start writes no settings";

  // A crash leaves the lock file behind, but not the hold on it.
  first.Kill();
  Probe third(data.string(), locks.string());
  EXPECT_EQ(third.Line(), "RUNNING");
  unsetenv("ORVEX_INI");
}

}  // namespace
}  // namespace orvex
