// A process's age from the kernel's record: a process started a moment ago is
// young, one started at boot is old, a name that looks like more fields is
// not taken for them, and a process that is gone has no age.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/posix/process_age.h"

namespace orvex::platform {
namespace {

// A child that renames itself, says so through a pipe and waits to be killed.
class Child {
 public:
  explicit Child(const char* name) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_NAME, name);
      char c = 'r';
      (void)!::write(fds[1], &c, 1);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    char c = 0;
    (void)!::read(fds[0], &c, 1);
    ::close(fds[0]);
  }
  ~Child() { end(); }
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
};

long long UptimeMs() {
  std::ifstream in("/proc/uptime");
  double seconds = 0;
  in >> seconds;
  return static_cast<long long>(seconds * 1000);
}

TEST(ProcessAge, YoungOldRenamedAndGone) {
  for (const char* name : {"plain", "x) S 1 1 1 1", "))"}) {
    SCOPED_TRACE(name);
    Child child(name);
    ASSERT_GT(child.pid(), 0);
    const auto age = ProcessAgeMs(child.pid());
    ASSERT_TRUE(age.has_value());
    EXPECT_GE(*age, 0);
    // Started during this test, which a loaded machine may stretch.
    EXPECT_LT(*age, 30000);
    const int pid = child.pid();
    child.end();
    EXPECT_FALSE(ProcessAgeMs(pid).has_value());
  }
  // The first process is as old as the system (or its container).
  const auto first = ProcessAgeMs(1);
  ASSERT_TRUE(first.has_value());
  EXPECT_GT(*first, 0);
  EXPECT_LE(*first, UptimeMs() + 1000);
  EXPECT_FALSE(ProcessAgeMs(0).has_value());
  EXPECT_FALSE(ProcessAgeMs(-5).has_value());
}

}  // namespace
}  // namespace orvex::platform
