#include "base/press_log.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace orvex {
namespace {

struct Log {
  std::FILE* file = nullptr;
  std::mutex lock;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  Log() {
    const char* name = std::getenv("ORVEX_PRESS_LOG");
    if (!name || !*name) return;
    file = std::strcmp(name, "-") == 0 ? stderr : std::fopen(name, "a");
  }
};

Log& TheLog() {
  static Log log;
  return log;
}

// Watches the press under way from a thread of its own, which lives as long
// as the process (it is detached: the process's end ends it).
struct Watch {
  std::mutex lock;
  std::condition_variable changed;
  unsigned press = 0;  // advances at each beginning and end
  bool running = false;
  std::atomic<void (*)(int)> report{nullptr};
  bool started = false;

  void loop() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      changed.wait(hold, [this] { return running; });
      const unsigned mine = press;
      if (changed.wait_for(hold, std::chrono::milliseconds(StuckPressMs), [&] { return press != mine; })) continue;
      hold.unlock();
      PressLog("press still running after " + std::to_string(StuckPressMs) +
               " ms (a box or the entry dialog may be waiting for the user); where the program is:");
      if (auto* r = report.load(); r && PressLogOn()) r(PressLogFd());
      hold.lock();
      changed.wait(hold, [&] { return press != mine; });
    }
  }
};

Watch& TheWatch() {
  // Never destroyed: the detached thread may still wait on it at exit.
  static Watch* watch = new Watch;
  return *watch;
}

void Mark(bool running) {
  if (!TheLog().file) return;
  Watch& w = TheWatch();
  std::lock_guard<std::mutex> hold(w.lock);
  if (!w.started) {
    w.started = true;
    std::thread([&w] { w.loop(); }).detach();
  }
  ++w.press;
  w.running = running;
  w.changed.notify_all();
}

}  // namespace

bool PressLogOn() { return TheLog().file != nullptr; }

int PressLogFd() { return TheLog().file ? fileno(TheLog().file) : -1; }

void PressBegins() { Mark(true); }
void PressEnds() { Mark(false); }
void SetStuckPressReporter(void (*report)(int fd)) { TheWatch().report = report; }

void PressLog(std::string_view what) {
  Log& log = TheLog();
  if (!log.file) return;
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - log.start).count();
  std::string line = "orvex press log " + std::to_string(ms) + " ms: ";
  // One line an entry, whatever the text held.
  for (char c : what) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  std::lock_guard<std::mutex> hold(log.lock);
  std::fwrite(line.data(), 1, line.size(), log.file);
  std::fflush(log.file);
}

}  // namespace orvex
