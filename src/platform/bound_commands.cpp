#include "platform/bound_commands.h"

#include <charconv>
#include <string>
#include <vector>

#include "platform/hook.h"

namespace orvex::platform {
namespace {

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

std::string_view BaseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<int> Slot(std::string_view text) {
  int n = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 0 || n >= static_cast<int>(HookSlotCount))
    return std::nullopt;
  return n;
}

}  // namespace

std::optional<int> HotKeySlotOfBoundCommand(std::string_view command) {
  std::vector<std::string_view> w = Words(command);
  if (w.empty() || w[0] != "exec") return std::nullopt;
  std::size_t i = 1;
  if (i < w.size() && w[i] == "--no-startup-id") ++i;
  // Quotes, separators, redirections and variables make it a shell line whose
  // outcome is not ours to guess.
  for (std::size_t k = i; k < w.size(); ++k)
    if (w[k].find_first_of("\"'`;,&|<>$(){}\\") != std::string_view::npos) return std::nullopt;
  if (i >= w.size()) return std::nullopt;
  const std::string_view program = BaseName(w[i]);
  const std::size_t rest = w.size() - i - 1;
  if (program == "orvex") {
    if (rest == 2 && w[i + 1] == "--hotkey") return Slot(w[i + 2]);
    if (rest == 1 && w[i + 1].substr(0, 9) == "--hotkey=") return Slot(w[i + 1].substr(9));
    return std::nullopt;
  }
  if (program == "dbus-send") {
    // The options may come in any order; the method and its one argument last.
    if (rest < 2 || w[w.size() - 2] != "org.orvex.Orvex2000.HotKey") return std::nullopt;
    const std::string_view arg = w.back();
    if (arg.substr(0, 7) != "uint32:") return std::nullopt;
    bool toUs = false;
    for (std::size_t k = i + 1; k + 2 < w.size(); ++k) {
      if (w[k] == "--system") return std::nullopt;
      if (w[k] == "--dest=org.orvex.Orvex2000") toUs = true;
    }
    return toUs ? Slot(arg.substr(7)) : std::nullopt;
  }
  return std::nullopt;
}

void AnnouncedPresses::forgetBefore(std::int64_t nowMs) {
  while (!pending_.empty() && nowMs - pending_.front().atMs > PairWindowMs) pending_.pop_front();
}

void AnnouncedPresses::announced(int slot, std::int64_t nowMs) {
  // Announcements whose call never came (a bound "orvex" that is not this
  // program) go here too, not only when a call comes.
  forgetBefore(nowMs);
  pending_.push_back({slot, nowMs});
}

bool AnnouncedPresses::callConfirms(int slot, std::int64_t nowMs) {
  forgetBefore(nowMs);
  for (auto it = pending_.begin(); it != pending_.end(); ++it)
    if (it->slot == slot) {
      pending_.erase(it);
      return true;
    }
  return false;
}

}  // namespace orvex::platform
