#include "platform/posix/stack_report.h"

#include <execinfo.h>
#include <pthread.h>

#include <atomic>
#include <csignal>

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
}

}  // namespace orvex::platform
