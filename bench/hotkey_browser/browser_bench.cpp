// The field hot key in the real browsers, from the key going down (held 80
// ms, as a person holds it) to the last of 24 characters in the field: the
// ZIP input's "84101" read, "<TAB>Salt Lake City, UT 84101" typed into the
// next field. The end is seen as the browser's window title changes (the
// form reports its fields there), from the X server's or the compositor's
// stream of changes, not by polling. Prints the median and p95 per browser.
// Usage (run.sh): browser_bench [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "browsers/browser_fixture.h"

using namespace orvex;
using namespace orvex::browsers;

namespace {

const char* const Typed = "|city=Salt Lake City, UT 84101|";

// Starts the key, held 80 ms; returns once the key process has started.
bool PressHeld(QProcess& keys) {
  if (OnSway())
    keys.start("wtype", {"-M", "ctrl", "-M", "shift", "-P", "z", "-s", "80", "-p", "z", "-m", "shift", "-m", "ctrl"});
  else
    keys.start("xdotool", {"keydown", "ctrl+shift+z", "sleep", "0.08", "keyup", "ctrl+shift+z"});
  return keys.waitForStarted(5000);
}

// A stream of the window titles' changes.
bool WatchTitles(QProcess& watch, const QString& zip) {
  if (OnSway()) {
    watch.start("swaymsg", {"-t", "subscribe", "-m", "[\"window\"]"});
    return watch.waitForStarted(5000);
  }
  const auto ids = desktop::output("xdotool", {"search", "--onlyvisible", "--name", "\\|zip=" + zip + "\\|"});
  if (!ids) return false;
  watch.start("xprop", {"-spy", "-id", ids->split('\n', Qt::SkipEmptyParts).value(0), "_NET_WM_NAME"});
  return watch.waitForStarted(5000);
}

void Report(const char* name, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("%-34s no round completed\n", name);
    return;
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  const double p95 = ms[std::min(ms.size() - 1, static_cast<std::size_t>(ms.size() * 0.95))];
  std::printf("%-34s rounds %3zu  median %6.1f ms  p95 %6.1f ms\n", name, ms.size(), median, p95);
}

std::vector<double> Rounds(Browser& browser, int rounds) {
  std::vector<double> ms;
  QProcess watch;
  watch.setProcessChannelMode(QProcess::MergedChannels);
  if (!WatchTitles(watch, "84101")) return ms;
  for (int r = 0; r < rounds; ++r) {
    if (r > 0 && !browser.reload()) break;
    watch.readAll();
    QByteArray seen;
    QProcess keys;
    QElapsedTimer t;
    t.start();
    if (!PressHeld(keys)) break;
    double elapsed = -1;
    waitUntil([&] {
      seen += watch.readAll();
      if (elapsed < 0 && seen.contains(Typed)) elapsed = t.nsecsElapsed() / 1e6;
      return elapsed >= 0;
    }, 20000);
    keys.waitForFinished(5000);
    if (elapsed < 0) {
      std::fprintf(stderr, "round %d: not typed (%s)\n", r, qPrintable(browser.title()));
      continue;
    }
    ms.push_back(elapsed);
  }
  watch.kill();
  watch.waitForFinished(5000);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  desktop::SessionOrvex orvex;
  if (!orvex.start(desktop::HotKeySection(25, 1, 1, "<TAB>[CITY], [STATE] [ZIP]"), [] { return BoxShown("Orvex 2000"); })) {
    std::fprintf(stderr, "the program did not start\n");
    return 1;
  }
  std::printf("%s, key held 80 ms, from starting the key command to the last of 24 characters\n",
              OnSway() ? "sway" : "X11 (openbox)");
  for (Kind kind : {Kind::Firefox, Kind::ChromiumAccessible}) {
    const char* name = kind == Kind::Firefox ? "Firefox ESR" : "Chromium --force-renderer-accessibility";
    Browser browser(kind, orvex.path(""), "84101");
    std::string why;
    if (!browser.ready(why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    Report(name, Rounds(browser, rounds));
  }
  return 0;
}
