// How long a typed 40-character text takes to arrive in another program, from
// the start of typing to its last character showing in the target's field,
// over 200 repetitions; every repetition must arrive whole and in order.
// Run on a private X server: bench/typing/run.sh.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "desktop/desktop_support.h"
#include "platform/x11/xtest_key_sender.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  using namespace orvex;
  const std::string text = "Salt Lake City, UT 84101-2345 [Zip] ok!";  // 39 + Tab below
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 200;
  const std::string typed = text + "#";
  if (typed.size() != 40) {
    std::fprintf(stderr, "text is %zu characters\n", typed.size());
    return 2;
  }

  platform::XTestKeySender keys;
  if (!keys.available()) {
    std::fprintf(stderr, "no X display with XTEST\n");
    return 2;
  }
  keys.afterKey = [] { QCoreApplication::processEvents(); };
  desktop::Target target;
  if (!target.ready()) {
    std::fprintf(stderr, "target did not start\n");
    return 2;
  }

  std::vector<double> ms, sendMs;
  const QString expected = QString::fromLatin1(typed.c_str());
  int failures = 0;
  // Each repetition clears the field, times the key sending, then waits for the field to match (up
  // to 5000). The first failure ends the loop, so `failures` is at most 1.
  for (int i = 0; i < repetitions; ++i) {
    if (!target.clear()) {
      std::fprintf(stderr, "target did not clear its field\n");
      return 2;
    }
    auto start = std::chrono::steady_clock::now();
    if (keys.typeKeys(typed, false, target.window()) != platform::TypeOutcome::Typed) {
      ++failures;
      break;
    }
    // `sendMs` stops at the last key sent, while `ms` stops once the field shows the whole text;
    // the gap between them is delivery time.
    sendMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!target.fieldIs(1, expected, 5000)) {
      std::fprintf(stderr, "repetition %d: lost or reordered characters\n", i + 1);
      ++failures;
      break;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // Returns 1 when no repetition arrived. This also keeps the percentile and median code below
  // from indexing empty vectors.
  if (ms.empty()) return 1;
  std::sort(ms.begin(), ms.end());
  // Takes index floor(p·n), clamped to n−1. For example, with 200 samples, p95 is index 190 and
  // the median is index 100.
  auto pct = [&](double p) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))]; };
  double sum = 0;
  for (double v : ms) sum += v;
  std::printf("typing %zu characters, %zu repetitions: mean %.1f ms, median %.1f ms, p95 %.1f ms, max %.1f ms; %d failed\n",
              typed.size(), ms.size(), sum / ms.size(), pct(0.5), pct(0.95), ms.back(), failures);
  std::sort(sendMs.begin(), sendMs.end());
  // For an even count this picks the upper middle value: 200 samples give index 100.
  std::printf("of which sending the keys: median %.1f ms\n", sendMs[sendMs.size() / 2]);
  std::printf("target: under 60 ms, none lost or reordered: %s\n",
              failures == 0 && pct(0.5) < 60.0 ? "met" : "NOT met");
  // Exit codes: 0 when every repetition arrived, 1 on a lost or failed repetition, 2 on a setup
  // error.
  return failures == 0 ? 0 : 1;
}
