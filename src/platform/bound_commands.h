#pragma once
// A desktop key binding runs `orvex --hotkey N` (or the bus call itself) as a
// new process at every press, and that process takes tens of milliseconds to
// start before its call reaches us. Where the desktop also announces each
// binding it runs (sway's IPC), the press is acted on from the announcement,
// and the process's call then only confirms a press already made.
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace orvex::platform {

// The hot key slot a bound command presses: a lone `exec` of `orvex --hotkey N`
// (any path to orvex, `--hotkey=N` too) or of the dbus-send call to our
// HotKey method. Anything else (several commands, a shell line) is nullopt:
// its call still comes, and is taken then.
std::optional<int> HotKeySlotOfBoundCommand(std::string_view command);

// Pairs each announced press with the call of the process it started.
class AnnouncedPresses {
 public:
  // A call that comes later than this after its announcement is taken for a
  // press of its own: too early would type twice, too late would swallow a
  // separate call.
  static constexpr std::int64_t PairWindowMs = 10000;

  void announced(int slot, std::int64_t nowMs);
  // True when the call confirms an announced press (and is not to be acted
  // on again); the announcement is used up.
  bool callConfirms(int slot, std::int64_t nowMs);

 private:
  void forgetBefore(std::int64_t nowMs);
  struct Pending {
    int slot;
    std::int64_t atMs;
  };
  std::deque<Pending> pending_;
};

}  // namespace orvex::platform
