#include "platform/posix/stack_report.h"

#include <execinfo.h>
#include <pthread.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "base/press_log.h"

namespace orvex::platform {
namespace {

pthread_t mainThread;
std::atomic<int> reportFd{-1};

// Runs on the main thread, wherever it is: only what may run in a signal
// handler (backtrace's library is loaded beforehand).
void WriteStack(int) {
  void* frames[64];
  const int n = backtrace(frames, 64);
  backtrace_symbols_fd(frames, n, reportFd.load());
}

// A press that ends the process otherwise leaves a record that simply stops.
void WriteCrash(int sig) {
  const int fd = PressLogFd();
  if (fd >= 0) {
    char line[96] = "orvex press log: ended by signal ";
    std::size_t n = std::strlen(line);
    if (sig >= 10) line[n++] = static_cast<char>('0' + sig / 10);
    line[n++] = static_cast<char>('0' + sig % 10);
    const char tail[] = "; where:\n";
    std::memcpy(line + n, tail, sizeof tail - 1);
    n += sizeof tail - 1;
    [[maybe_unused]] const ssize_t w = ::write(fd, line, n);
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), fd);
  }
  // The default action, as without us (a core file where they are kept).
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void AskMainThread(int fd) {
  reportFd = fd;
  pthread_kill(mainThread, SIGUSR2);
}

}  // namespace

void ReportStuckPressStacks() {
  if (!PressLogOn()) return;
  mainThread = pthread_self();
  void* warm[1];
  backtrace(warm, 1);
  struct sigaction sa {};
  sa.sa_handler = WriteStack;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  if (sigaction(SIGUSR2, &sa, nullptr) == 0) SetStuckPressReporter(AskMainThread);
  struct sigaction crash {};
  crash.sa_handler = WriteCrash;
  crash.sa_flags = SA_RESETHAND;
  sigemptyset(&crash.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(sig, &crash, nullptr);
}

}  // namespace orvex::platform
