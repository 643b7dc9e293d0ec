// How long the real program takes from a keystroke to the answer list painted
// on screen, for the inputs with the longest lists of the national data set
// and for a one-line answer. Each round empties the search box, types all but
// the last character and waits until the window is still; then the last key
// goes down, and the time runs to the last damage (XDamage) of the program's
// window before 150 ms pass without any. No window manager, no compositor.
// The caret's blinking is no answer: damage no larger than a caret is passed
// over.
// Run on a private X server: bench/paint/run.sh [rounds] [accessibility on|off].
// $ORVEX_BENCH_EXE names another build of the program to measure (with its
// data beside it), for a before-and-after comparison; $ORVEX_BENCH_RECTS=1
// lists every damaged rectangle, to see what was repainted.
#include <poll.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// Last: Xlib's macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <X11/extensions/Xdamage.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kReportRawRectangles = XDamageReportRawRectangles;
constexpr int kQuietMs = 150;
constexpr int kCaretWidth = 12, kCaretHeight = 40;  // pixels: the caret and its margin

struct Input {
  const char* name;
  int mode;  // "Last Search": 1 ZIP code, 2 city, 4 county, 5 area code
  std::string text;
};

// The processor time all threads of pid have used so far, in milliseconds
// (the scheduler's own count, in nanoseconds, unlike the 10 ms ticks of stat).
double CpuMs(qint64 pid) {
  double ns = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream in(task.path() / "schedstat");
    double runNs = 0;
    if (in >> runNs) ns += runNs;
  }
  return ns / 1e6;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  return one;
}

class Bench {
 public:
  explicit Bench(Display* d) : d_(d) {}

  bool Start(const QString& exe, const std::string& iniText, bool accessibility) {
    if (!dir_.isValid()) return false;
    std::ofstream(dir_.filePath("ORVEX.INI").toStdString()) << iniText;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVEX_INI", dir_.filePath("ORVEX.INI"));
    env.insert("XDG_RUNTIME_DIR", dir_.path());
    if (accessibility) env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    program_.start(exe, {});
    if (!program_.waitForStarted(10000)) return false;
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until && (window_ = FindWindow()) == 0) {
      poll(nullptr, 0, 50);
    }
    if (window_ == 0) return false;
    damage_ = XDamageCreate(d_, window_, kReportRawRectangles);
    XSync(d_, False);
    return true;
  }

  void Stop() {
    if (damage_) XDamageDestroy(d_, damage_);
    damage_ = 0;
    XSync(d_, False);
    program_.kill();
    program_.waitForFinished(5000);
  }

  void SetDamageEvent(int type) { damageEvent_ = type; }

  struct Result {
    double paintMs;  // last key down to the last damage
    double cpuMs;    // the program's processor time meanwhile
  };
  // One round.
  std::optional<Result> Round(const std::string& text) {
    XSetInputFocus(d_, window_, RevertToParent, CurrentTime);
    Key(XK_End);
    Chord(XK_Shift_L, XK_Home);
    Key(XK_BackSpace);
    if (!Quiet()) return std::nullopt;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) Key(KeysymOf(text[i]));
    if (!Quiet()) return std::nullopt;
    if (std::getenv("ORVEX_BENCH_RECTS")) std::fprintf(stderr, "last key of \"%s\":\n", text.c_str());
    const KeyCode last = XKeysymToKeycode(d_, KeysymOf(text.back()));
    XTestFakeKeyEvent(d_, last, True, CurrentTime);
    XSync(d_, False);
    const Clock::time_point down = Clock::now();
    const double cpuBefore = CpuMs(program_.processId());
    XTestFakeKeyEvent(d_, last, False, CurrentTime);
    XSync(d_, False);
    const std::optional<Clock::time_point> painted = LastDamage(std::chrono::seconds(2));
    if (!painted) {
      std::fprintf(stderr, "no damage after the last key of \"%s\"\n", text.c_str());
      return std::nullopt;
    }
    return Result{Ms(*painted - down), CpuMs(program_.processId()) - cpuBefore};
  }

 private:
  static KeySym KeysymOf(char c) {
    const char s[2] = {c, 0};
    return XStringToKeysym(s);
  }
  void Key(KeySym sym) {
    const KeyCode k = XKeysymToKeycode(d_, sym);
    XTestFakeKeyEvent(d_, k, True, CurrentTime);
    XTestFakeKeyEvent(d_, k, False, CurrentTime);
    XSync(d_, False);
  }
  void Chord(KeySym modifier, KeySym sym) {
    const KeyCode m = XKeysymToKeycode(d_, modifier), k = XKeysymToKeycode(d_, sym);
    XTestFakeKeyEvent(d_, m, True, CurrentTime);
    XTestFakeKeyEvent(d_, k, True, CurrentTime);
    XTestFakeKeyEvent(d_, k, False, CurrentTime);
    XTestFakeKeyEvent(d_, m, False, CurrentTime);
    XSync(d_, False);
  }

  bool IsAnswerDamage(const XEvent& ev) const {
    if (ev.type != damageEvent_) return false;
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(ev);
    if (std::getenv("ORVEX_BENCH_RECTS"))
      std::fprintf(stderr, "damage %d,%d %dx%d\n", damage.area.x, damage.area.y, damage.area.width, damage.area.height);
    return damage.area.width > kCaretWidth || damage.area.height > kCaretHeight;
  }

  // Waits until no damage came for kQuietMs; the moment of the last one
  // (none: the first damage must come within firstWithin).
  std::optional<Clock::time_point> LastDamage(Clock::duration firstWithin) {
    std::optional<Clock::time_point> last;
    const Clock::time_point start = Clock::now();
    for (;;) {
      const Clock::time_point from = last.value_or(start);
      const Clock::duration wait = last ? Clock::duration(std::chrono::milliseconds(kQuietMs)) : firstWithin;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(from + wait - Clock::now()).count();
      if (left <= 0) return last;
      while (XPending(d_) > 0) {
        XEvent ev;
        XNextEvent(d_, &ev);
        if (IsAnswerDamage(ev)) last = Clock::now();
      }
      pollfd p{ConnectionNumber(d_), POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<long long>(left, 5)));
      if (p.revents & POLLIN) {
        while (XPending(d_) > 0) {
          XEvent ev;
          XNextEvent(d_, &ev);
          if (IsAnswerDamage(ev)) last = Clock::now();
        }
      }
    }
  }
  // The window is still: kQuietMs without damage (or none at all in a second).
  bool Quiet() {
    LastDamage(std::chrono::seconds(1));
    return true;
  }

  Window FindWindow() {
    Window root = DefaultRootWindow(d_), parent = 0, *kids = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (!XQueryTree(d_, root, &root, &parent, &kids, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
      XWindowAttributes a;
      char* name = nullptr;
      if (XGetWindowAttributes(d_, kids[i], &a) && a.map_state == IsViewable && XFetchName(d_, kids[i], &name) &&
          name && std::strcmp(name, "Orvex 2000") == 0)
        found = kids[i];
      if (name) XFree(name);
    }
    if (kids) XFree(kids);
    return found;
  }

  Display* d_;
  QTemporaryDir dir_;
  QProcess program_;
  Window window_ = 0;
  Damage damage_ = 0;
  int damageEvent_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
  const bool accessibility = !(argc > 2 && std::strcmp(argv[2], "off") == 0);
  Display* d = XOpenDisplay(nullptr);
  int ev = 0, err = 0, major = 0, minor = 0;
  if (!d || !XTestQueryExtension(d, &ev, &err, &major, &minor) || !XDamageQueryExtension(d, &ev, &err)) {
    std::fprintf(stderr, "no X display with XTEST and DAMAGE\n");
    return 2;
  }
  int dmajor = 1, dminor = 1;
  XDamageQueryVersion(d, &dmajor, &dminor);

  const Input inputs[] = {
      {"area code", 5, "304"}, {"county", 4, "san"}, {"city", 2, "new"}, {"one line", 1, "84101"}};
  int failed = 0;
  double worstP95 = 0;
  for (const Input& in : inputs) {
    Bench bench(d);
    bench.SetDamageEvent(ev);  // XDamageNotify is the extension's first event
    const std::string ini = "[Misc]\nLast Search=" + std::to_string(in.mode) + "\n";
    const char* other = std::getenv("ORVEX_BENCH_EXE");
    if (!bench.Start(other && *other ? QString::fromLocal8Bit(other) : QStringLiteral(ORVEX_EXE), ini, accessibility)) {
      std::fprintf(stderr, "%s: the program did not show its window\n", in.name);
      return 2;
    }
    std::vector<double> ms, cpu;
    bench.Round(in.text);  // the first search reads the files into the page cache
    for (int i = 0; i < rounds; ++i) {
      if (const auto r = bench.Round(in.text)) {
        ms.push_back(r->paintMs);
        cpu.push_back(r->cpuMs);
      } else {
        ++failed;
      }
    }
    bench.Stop();
    if (ms.empty()) {
      std::fprintf(stderr, "%s: nothing was painted\n", in.name);
      return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    auto pct = [](const std::vector<double>& v, double p) {
      return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
    };
    worstP95 = std::max(worstP95, pct(ms, 0.95));
    std::printf("%-10s \"%s\": last key to last paint, %zu rounds: median %.1f ms, p95 %.1f ms, max %.1f ms; "
                "program CPU median %.1f ms, p95 %.1f ms (load %s, accessibility %s)\n",
                in.name, in.text.c_str(), ms.size(), pct(ms, 0.5), pct(ms, 0.95), ms.back(), pct(cpu, 0.5),
                pct(cpu, 0.95), LoadAverage().c_str(), accessibility ? "on" : "off");
  }
  XCloseDisplay(d);
  std::printf("target: p95 within a 16 ms frame for every input: %s\n", worstP95 <= 16.0 ? "met" : "NOT met");
  return failed == 0 ? 0 : 1;
}
