// How long a whole hot key press takes, from the moment the user lets go of
// Ctrl+Shift+Z to the last character of a 40-character expansion showing in
// the calling program's field, over 200 repetitions; every repetition must
// arrive whole and in order. The real program runs on a fixture data
// directory; the path covers the hook's release wait, reading the calling
// field (or the clipboard), the ZIP lookup in the data files and the typing.
// The field is set back to "84101 " before each press.
// Run on a private X server: bench/hotkey/run.sh [repetitions] [source]; both
// sources, one after the other, when no source is given.
#include <QApplication>
#include <QClipboard>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "desktop/desktop_support.h"
#include "desktop_hotkeys/orvex_fixture.h"

// Last: Xlib's macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  using namespace orvex::desktop;
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 200;
  const int source = argc > 2 ? std::atoi(argv[2]) : 1;
  const char* format = "[CITY], [STATE] [ZIP] - [COUNTY] Co.";
  const QString expansion = "Salt Lake City, UT 84101 - Salt Lake Co.";
  if (expansion.size() != 40 || (source != 1 && source != 2)) {
    std::fprintf(stderr, "usage: hotkey_bench [repetitions] [source 1 or 2]\n");
    return 2;
  }

  Display* display = XOpenDisplay(nullptr);
  int ev = 0, err = 0, major = 0, minor = 0;
  if (!display || !XTestQueryExtension(display, &ev, &err, &major, &minor)) {
    std::fprintf(stderr, "no X display with XTEST\n");
    return 2;
  }
  const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  const KeyCode z = XKeysymToKeycode(display, XK_z);

  OrvexProgram orvex;
  orvex.writeIni(HotKeySection(25, source, 1, format));
  if (!orvex.start()) {
    std::fprintf(stderr, "the program did not start\n");
    return 2;
  }
  // Before each press the field is set back to "84101 ": a field that grew by
  // 40 characters a press would time the target's own layout of an ever
  // longer line rather than the press.
  const QString start = QStringLiteral("84101 ");
  QString expected = start;
  Target target(expected);
  if (!target.ready()) {
    std::fprintf(stderr, "target did not start\n");
    return 2;
  }
  if (source == 2) QGuiApplication::clipboard()->setText("84101");

  std::vector<double> ms;
  int failures = 0;
  for (int i = 0; i < repetitions; ++i) {
    if (!target.set(start)) {
      std::fprintf(stderr, "repetition %d: the field could not be reset\n", i + 1);
      return 2;
    }
    expected = start + expansion;
    for (KeyCode k : {ctrl, shift, z}) XTestFakeKeyEvent(display, k, True, CurrentTime);
    for (KeyCode k : {z, shift, ctrl}) XTestFakeKeyEvent(display, k, False, CurrentTime);
    XSync(display, False);
    const auto released = std::chrono::steady_clock::now();
    if (!waitUntil([&] { return target.field(1) == expected; }, 5000)) {
      std::fprintf(stderr, "repetition %d: lost or reordered characters: \"%s\"\n", i + 1,
                   target.field(1).right(60).toLocal8Bit().constData());
      ++failures;
      break;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - released)
                     .count());
  }
  XCloseDisplay(display);
  if (ms.empty()) return 1;

  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))]; };
  double sum = 0;
  for (double v : ms) sum += v;
  std::printf("hot key, source %s, 40 characters typed into a field reset to \"84101 \" before each press, %zu repetitions: mean %.1f ms, median %.1f ms, "
              "p95 %.1f ms, max %.1f ms; %d failed\n",
              source == 1 ? "calling field" : "clipboard", ms.size(), sum / ms.size(), pct(0.5),
              pct(0.95), ms.back(), failures);
  std::printf("target: under 60 ms, none lost or reordered: %s\n",
              failures == 0 && pct(0.5) < 60.0 ? "met" : "NOT met");
  return failures == 0 ? 0 : 1;
}
