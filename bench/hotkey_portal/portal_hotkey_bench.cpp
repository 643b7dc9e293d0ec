// How long a whole hot key press takes through the desktop portals, from the
// desktop reporting the shortcut (the portal service's Activate, which sends
// the global shortcut's Activated signal) to the last character of a
// 40-character expansion showing in a real Qt field on the X server, over 200
// presses. The path covers the signal reaching the program, reading the
// calling field over the accessibility bus (or the clipboard), the ZIP lookup
// and one remote desktop keysym call per key press and release, which the
// portal service forwards to the X server. A press whose text is not exactly
// right is counted, and the field starts over.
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

  std::vector<double> ms;
  int failures = 0;
  QString expected = start;
  for (int i = 0; i < repetitions; ++i) {
    expected += expansion;
    const auto pressed = std::chrono::steady_clock::now();
    const QString error = portal.activate("slot-25");
    if (!error.isEmpty()) {
      std::fprintf(stderr, "press %d: %s\n", i + 1, qPrintable(error));
      return 2;
    }
    if (!waitUntil([&] { return target.field(1) == expected; }, 10000)) {
      const QString field = target.field(1);
      std::fprintf(stderr, "press %d: %lld characters instead of %lld, ending \"%s\"%s\n", i + 1,
                   static_cast<long long>(field.size()), static_cast<long long>(expected.size()),
                   field.right(60).toLocal8Bit().constData(),
                   orvex::desktop::visibleWindows("^Orvex 2000 (Error|Notice)$").isEmpty() ? "" : "; a notice shows");
      // What the program asked of the portal since the press.
      const QStringList calls = portal.calls();
      const qsizetype at = calls.lastIndexOf("Activate slot-25");
      std::fprintf(stderr, "  portal calls since: %s\n",
                   qPrintable(at < 0 ? QString("(no press)") : calls.mid(at + 1).join(", ").left(300)));
      ++failures;
      if (!target.set(start)) return 2;
      expected = start;
      continue;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed).count());
  }
  if (ms.empty()) return 1;

  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))]; };
  double sum = 0;
  for (double v : ms) sum += v;
  std::printf("Portal hot key, source %s, 40 characters typed, %d presses: mean %.1f ms, median %.1f ms, "
              "p95 %.1f ms, max %.1f ms; %d not exactly right\n",
              source == 1 ? "calling field" : "clipboard", repetitions, sum / ms.size(), pct(0.5), pct(0.95),
              ms.back(), failures);
  return failures == 0 ? 0 : 1;
}
