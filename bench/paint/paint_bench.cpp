// How long the real program takes from a keystroke to the answer list painted
// on screen, for the inputs with the longest lists of the national data set
// and for a one-line answer. Each round empties the search box, types all but
// the last character and waits until the window is still; then the last key
// goes down, and the time runs to the last damage (the X DAMAGE extension) of the program's
// window before 150 ms pass without any. No window manager, no compositor.
// The caret's blinking is no answer: damage no larger than a caret is passed
// over.
// Run on a private X server: bench/paint/run.sh [rounds] [accessibility on|off].
// $ORVEX_BENCH_EXE names another build of the program to measure (with its
// data beside it), for a before-and-after comparison; $ORVEX_BENCH_RECTS=1
// lists every damaged rectangle, to see what was repainted.
// The DAMAGE extension is spoken directly over an XCB connection of its own
// (three requests and one event), so that the bench needs no headers beyond
// those the project builds with.
#include <poll.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdint>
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

namespace {

using Clock = std::chrono::steady_clock;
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

// The DAMAGE extension's wire format: every request starts with the
// extension's major opcode, its own minor opcode and the length in 4-byte
// words; a DamageNotify event is the extension's first event.
xcb_extension_t damageExtension = {"DAMAGE", 0};
constexpr std::uint8_t kQueryVersion = 0, kCreate = 1, kDestroy = 2;
constexpr std::uint8_t kRawRectangles = 0;

struct Rect {
  int x, y, width, height;
};

class DamageWatch {
 public:
  DamageWatch() : c_(xcb_connect(nullptr, nullptr)) {}
  ~DamageWatch() {
    Unwatch();
    xcb_disconnect(c_);
  }
  DamageWatch(const DamageWatch&) = delete;
  DamageWatch& operator=(const DamageWatch&) = delete;

  // The server's DAMAGE extension, its version agreed (1.1, as the
  // protocol asks before any other request).
  bool Open() {
    if (xcb_connection_has_error(c_)) return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &damageExtension);
    if (!ext || !ext->present) return false;
    firstEvent_ = ext->first_event;
    struct {
      std::uint8_t major, minor;
      std::uint16_t length;
      std::uint32_t clientMajor, clientMinor;
    } req{0, 0, 0, 1, 1};
    const unsigned int seq = Send(kQueryVersion, &req, sizeof req, false);
    xcb_generic_error_t* error = nullptr;
    void* reply = xcb_wait_for_reply(c_, seq, &error);
    const bool ok = reply && !error;
    std::free(reply);
    std::free(error);
    return ok;
  }

  void Watch(std::uint32_t window) {
    damage_ = xcb_generate_id(c_);
    struct {
      std::uint8_t major, minor;
      std::uint16_t length;
      std::uint32_t damage, drawable;
      std::uint8_t level, pad[3];
    } req{0, 0, 0, damage_, window, kRawRectangles, {}};
    Send(kCreate, &req, sizeof req, true);
    Sync();
  }

  void Unwatch() {
    if (!damage_) return;
    struct {
      std::uint8_t major, minor;
      std::uint16_t length;
      std::uint32_t damage;
    } req{0, 0, 0, damage_};
    Send(kDestroy, &req, sizeof req, true);
    Sync();
    damage_ = 0;
  }

  int Fd() const { return xcb_get_file_descriptor(c_); }

  // Every damaged rectangle queued so far, oldest first.
  template <typename F>
  void Drain(F&& onRect) {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
      if ((ev->response_type & 0x7f) == firstEvent_) {
        // type, level, sequence, drawable, damage, timestamp, then the area:
        // x, y (INT16), width, height (CARD16) at byte 16.
        const auto* raw = reinterpret_cast<const unsigned char*>(ev);
        std::int16_t x, y;
        std::uint16_t w, h;
        std::memcpy(&x, raw + 16, 2);
        std::memcpy(&y, raw + 18, 2);
        std::memcpy(&w, raw + 20, 2);
        std::memcpy(&h, raw + 22, 2);
        onRect(Rect{x, y, w, h});
      }
      std::free(ev);
    }
  }

 private:
  unsigned int Send(std::uint8_t minor, void* req, std::size_t size, bool isVoid) {
    // xcb writes the opcodes and the length, and may use the two entries
    // before the request's own.
    iovec parts[3];
    parts[2].iov_base = req;
    parts[2].iov_len = size;
    xcb_protocol_request_t info{1, &damageExtension, minor, static_cast<std::uint8_t>(isVoid ? 1 : 0)};
    return xcb_send_request(c_, isVoid ? 0 : XCB_REQUEST_CHECKED, parts + 2, &info);
  }
  void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  xcb_connection_t* c_;
  std::uint32_t damage_ = 0;
  int firstEvent_ = -1;
};

class Bench {
 public:
  Bench(Display* d, DamageWatch& damage) : d_(d), damage_(damage) {}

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
    damage_.Watch(static_cast<std::uint32_t>(window_));
    return true;
  }

  void Stop() {
    damage_.Unwatch();
    program_.kill();
    program_.waitForFinished(5000);
  }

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

  static bool IsAnswerDamage(const Rect& r) {
    if (std::getenv("ORVEX_BENCH_RECTS")) std::fprintf(stderr, "damage %d,%d %dx%d\n", r.x, r.y, r.width, r.height);
    return r.width > kCaretWidth || r.height > kCaretHeight;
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
      auto note = [&](const Rect& r) {
        if (IsAnswerDamage(r)) last = Clock::now();
      };
      damage_.Drain(note);
      pollfd p{damage_.Fd(), POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<long long>(left, 5)));
      if (p.revents & POLLIN) damage_.Drain(note);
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
  DamageWatch& damage_;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
  const bool accessibility = !(argc > 2 && std::strcmp(argv[2], "off") == 0);
  Display* d = XOpenDisplay(nullptr);
  int ev = 0, err = 0, major = 0, minor = 0;
  DamageWatch damage;
  if (!d || !XTestQueryExtension(d, &ev, &err, &major, &minor) || !damage.Open()) {
    std::fprintf(stderr, "no X display with XTEST and DAMAGE\n");
    return 2;
  }

  const Input inputs[] = {
      {"area code", 5, "304"}, {"county", 4, "san"}, {"city", 2, "new"}, {"one line", 1, "84101"}};
  int failed = 0;
  double worstP95 = 0;
  for (const Input& in : inputs) {
    Bench bench(d, damage);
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
