#include "base/press_log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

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

}  // namespace

bool PressLogOn() { return TheLog().file != nullptr; }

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
