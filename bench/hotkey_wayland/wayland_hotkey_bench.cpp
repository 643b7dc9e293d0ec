// How long a whole hot key press takes on a Wayland desktop (headless sway),
// from the moment wtype has let go of Ctrl+Shift+Z to the last character of
// a 40-character expansion showing in a Wayland-native program's field, over
// 200 repetitions; every repetition must arrive whole and in order. The path
// covers the compositor running the bound `orvex --hotkey 25` (a process
// start and a call over the session bus), reading the calling field over the
// accessibility bus (or the clipboard through the compositor), the ZIP lookup
// and typing through the virtual keyboard.
// With "bus" as third argument the press is the bus call that the command
// makes, sent from here: the program's own part, without the start of the
// `orvex --hotkey` process that the compositor runs.
// Run it with bench/hotkey_wayland/run.sh [repetitions] [source 1 or 2] [bus].
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "desktop/desktop_support.h"
#include "wayland/wayland_fixture.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  using namespace orvex::wayland;
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 200;
  const int source = argc > 2 ? std::atoi(argv[2]) : 1;
  const bool byBus = argc > 3 && QByteArray(argv[3]) == "bus";
  const char* format = "[CITY], [STATE] [ZIP] - [COUNTY] Co.";
  const QString expansion = "Salt Lake City, UT 84101 - Salt Lake Co.";
  if (expansion.size() != 40 || (source != 1 && source != 2)) {
    std::fprintf(stderr, "usage: wayland_hotkey_bench [repetitions] [source 1 or 2]\n");
    return 2;
  }
  WaylandOrvex orvex;
  if (!orvex.start(HotKeySection(25, source, 1, format))) {
    std::fprintf(stderr, "the program did not start\n");
    return 2;
  }
  // Before each press the field is set back to "84101 ": a field that grew by
  // 40 characters a press would time the target's own layout of an ever
  // longer line rather than the press.
  const QString start = QStringLiteral("84101 ");
  QString expected = start;
  orvex::desktop::Target target(expected);
  if (!target.ready() || !waitUntil([] { return SwayWindow("Orvex typing target", true); }, 15000)) {
    std::fprintf(stderr, "target did not start\n");
    return 2;
  }
  if (source == 2 && !(Keys({}, "End") && target.copy("84101"))) {
    std::fprintf(stderr, "could not fill the clipboard\n");
    return 2;
  }

  std::vector<double> ms;
  int failures = 0;
  for (int i = 0; i < repetitions; ++i) {
    if (!target.set(start)) {
      std::fprintf(stderr, "repetition %d: the field could not be reset\n", i + 1);
      return 2;
    }
    expected = start + expansion;
    auto released = std::chrono::steady_clock::now();
    if (byBus) {
      QDBusMessage call = QDBusMessage::createMethodCall("org.orvex.Orvex2000", "/org/orvex/Orvex2000",
                                                         "org.orvex.Orvex2000", "HotKey");
      call << 25u;
      if (QDBusConnection::sessionBus().call(call).type() != QDBusMessage::ReplyMessage) {
        std::fprintf(stderr, "the bus call failed\n");
        return 2;
      }
    } else {
      QProcess wtype;
      wtype.start("wtype", {"-M", "ctrl", "-M", "shift", "-k", "z"});
      if (!wtype.waitForFinished(10000)) {
        std::fprintf(stderr, "wtype did not run\n");
        return 2;
      }
      released = std::chrono::steady_clock::now();
    }
    if (!waitUntil([&] { return target.field(1) == expected; }, 10000)) {
      std::fprintf(stderr, "repetition %d: lost or reordered characters: \"%s\"\n", i + 1,
                   target.field(1).right(60).toLocal8Bit().constData());
      ++failures;
      break;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - released).count());
  }
  if (ms.empty()) return 1;

  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))]; };
  double sum = 0;
  for (double v : ms) sum += v;
  std::printf("Wayland hot key%s, source %s, 40 characters typed into a field reset to \"84101 \" before each press, %zu repetitions: mean %.1f ms, median %.1f ms, "
              "p95 %.1f ms, max %.1f ms; %d failed\n",
              byBus ? " (bus call)" : "", source == 1 ? "calling field" : "clipboard", ms.size(), sum / ms.size(),
              pct(0.5), pct(0.95),
              ms.back(), failures);
  std::printf("target: under 60 ms at the median, none lost or reordered: %s\n",
              failures == 0 && pct(0.5) < 60.0 ? "met" : "NOT met");
  return failures == 0 ? 0 : 1;
}
