// How long a whole hot key press takes through the desktop portals, from the
// desktop reporting the shortcut (the portal service's Activate, which sends
// the global shortcut's Activated signal) to the last character of a
// 40-character expansion showing in a real Qt field on the X server, over 200
// presses. The path covers the signal reaching the program, reading the
// calling field over the accessibility bus (or the clipboard), the ZIP lookup
// and one remote desktop keysym call per key press and release, which the
// portal service forwards to the X server. A press whose text is not exactly
// right is counted, and the field starts over.
// The next press waits until the portal has seen the last key let go, as the
// field shows the last character before its key is released. The program
// drops presses that come while it still handles one (so that a press never
// starts a second expansion behind the first); one that comes in the moment
// between its last key and its return to idle is dropped too. Such a press
// (no portal call at all after it, nothing typed, no notice) is counted apart
// and made again.
// Run it with bench/hotkey_portal/run.sh [repetitions] [source 1 or 2].
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "desktop/desktop_support.h"
#include "portal/portal_fixture.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  using namespace orvex::portal;
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 200;
  const int source = argc > 2 ? std::atoi(argv[2]) : 1;
  const char* format = "[CITY], [STATE] [ZIP] - [COUNTY] Co.";
  const QString expansion = "Salt Lake City, UT 84101 - Salt Lake Co.";
  if (expansion.size() != 40 || repetitions < 1 || (source != 1 && source != 2)) {
    std::fprintf(stderr, "usage: portal_hotkey_bench [repetitions] [source 1 or 2]\n");
    return 2;
  }
  QTemporaryDir dir;
  FakePortal portal{QDir(dir.path())};
  PortalOrvex orvex;
  orvex.writeIni(orvex::desktop::HotKeySection(25, source, 1, format));
  if (!portal.start() || !orvex.start()) {
    std::fprintf(stderr, "the portal service or the program did not start\n");
    return 2;
  }
  const QString start = source == 1 ? "84101 " : "";
  orvex::desktop::Target target(start);
  if (!target.ready()) {
    std::fprintf(stderr, "target did not start\n");
    return 2;
  }
  if (source == 2 && !target.copy("84101")) {
    std::fprintf(stderr, "could not fill the clipboard\n");
    return 2;
  }
  // The program binds its shortcut once it runs; the first press waits for it.
  if (!waitUntil([&] { return !portal.first("GlobalShortcuts.BindShortcuts").isEmpty(); }, 20000)) {
    std::fprintf(stderr, "the program bound no shortcut\n");
    return 2;
  }

  // The portal's log, read as it grows.
  QFile log(portal.logFile());
  if (!log.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "no portal log\n");
    return 2;
  }
  QByteArray lastCall;
  auto lastKeyReleased = [&] {
    const QByteArray more = log.readAll();
    if (!more.trimmed().isEmpty()) lastCall = more.trimmed().split('\n').last();  // whole lines
    return lastCall == "Keysym 0x2e 0";  // the expansion's closing "."
  };

  // What the program asked of the portal since the last press.
  auto callsSincePress = [&] {
    const QStringList calls = portal.calls();
    return calls.mid(calls.lastIndexOf("Activate slot-25") + 1);
  };

  std::vector<double> ms;
  int failures = 0, dropped = 0;
  QString expected = start;
  for (int i = 0; i < repetitions; ++i) {
    const QString before = expected;
    expected += expansion;
    const auto pressed = std::chrono::steady_clock::now();
    const QString error = portal.activate("slot-25");
    if (!error.isEmpty()) {
      std::fprintf(stderr, "press %d: %s\n", i + 1, qPrintable(error));
      return 2;
    }
    if (!waitUntil([&] { return target.field(1) == expected; }, 10000)) {
      const QString field = target.field(1);
      const QStringList since = callsSincePress();
      if (field == before && since.isEmpty() &&
          orvex::desktop::visibleWindows("^Orvex 2000 (Error|Notice)$").isEmpty()) {
        // Came while the program was still finishing the last press: pressed again.
        std::fprintf(stderr, "press %d: dropped while the last press was finishing; pressed again\n", i + 1);
        if (++dropped > 10) return 2;
        expected = before;
        --i;
        continue;
      }
      std::fprintf(stderr, "press %d: %lld characters instead of %lld, ending \"%s\"%s\n", i + 1,
                   static_cast<long long>(field.size()), static_cast<long long>(expected.size()),
                   field.right(60).toLocal8Bit().constData(),
                   orvex::desktop::visibleWindows("^Orvex 2000 (Error|Notice)$").isEmpty() ? "" : "; a notice shows");
      std::fprintf(stderr, "  portal calls since: %s\n", qPrintable(since.join(", ").left(300)));
      ++failures;
      if (!target.set(start)) return 2;
      expected = start;
      continue;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed).count());
    if (!waitUntil(lastKeyReleased, 10000)) {
      std::fprintf(stderr, "press %d: the last key was not let go\n", i + 1);
      ++failures;
    }
  }
  if (ms.empty()) return 1;

  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))]; };
  double sum = 0;
  for (double v : ms) sum += v;
  std::printf("Portal hot key, source %s, 40 characters typed, %d presses: mean %.1f ms, median %.1f ms, "
              "p95 %.1f ms, max %.1f ms; %d not exactly right; %d dropped as too early and pressed again\n",
              source == 1 ? "calling field" : "clipboard", repetitions, sum / ms.size(), pct(0.5), pct(0.95),
              ms.back(), failures, dropped);
  return failures == 0 ? 0 : 1;
}
