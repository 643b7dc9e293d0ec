// The field hot key in the real browsers, from the key going down (held 80
// ms, as a person holds it) to the last of 24 characters in the field: the
// ZIP input's "84101" read, "<TAB>Salt Lake City, UT 84101" typed into the
// next field. The page notes the time its field took in each character and
// reports it in its window title, watched from the X server's or the
// compositor's stream of changes (the browsers pass titles on late and in
// batches, so the title's own arrival would add their delay). The key goes
// down from here: XTest on X11, a virtual keyboard of the bench's own on sway.
// Prints the median and p95 per browser: Firefox, Chromium started for
// assistive technologies (its field read over the accessibility bus) and
// Chromium on its defaults (its field read through the keyboard).
// Usage (run.sh): browser_bench [rounds [firefox|chromium|chromium-defaults [typing]]]
#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <vector>

#include "browsers/browser_fixture.h"
#include "platform/wayland/wayland_connection.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <virtual-keyboard-unstable-v1-client-protocol.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>
#include <cstring>
#include <memory>

// After Qt: Xlib defines names Qt uses.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace orvex;
using namespace orvex::browsers;

namespace {

const char* const Typed = "|city=Salt Lake City, UT 84101|";

// How long the hot key is held (ORVEX_BENCH_HOLD_MS overrides: a person holds it 80-120 ms).
const int HoldMs = qEnvironmentVariableIsSet("ORVEX_BENCH_HOLD_MS") ? qEnvironmentVariableIntValue("ORVEX_BENCH_HOLD_MS") : 80;

// Milliseconds since the epoch, the page's clock.
double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The browser's own share, for comparison: the 24 characters typed straight
// into the field (XTest; on sway by wtype, its start included), without the
// hot key.
bool TypingOnly = false;

// On sway, a keyboard of the bench's own (the compositor's virtual keyboard
// with the US layout), made before the rounds: a press is timed from its Z
// going down, not from the start of a program that presses it.
class SwayKeyboard {
 public:
  bool open() {
    conn_ = platform::WaylandConnection::connect();
    if (!conn_ || !conn_->keyboardManager() || !conn_->seat()) return false;
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(conn_->keyboardManager(), conn_->seat());
    xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{nullptr, nullptr, "us", nullptr, nullptr};
    xkb_keymap* map = ctx ? xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char* text = map ? xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    bool ok = false;
    if (text) {
      const std::size_t size = std::strlen(text) + 1;
      const int fd = memfd_create("bench-keymap", MFD_CLOEXEC);
      ok = fd >= 0 && ::write(fd, text, size) == static_cast<ssize_t>(size);
      if (ok) zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
      if (fd >= 0) ::close(fd);
    }
    std::free(text);
    if (map) xkb_keymap_unref(map);
    if (ctx) xkb_context_unref(ctx);
    return ok && conn_->roundtrip();
  }
  // Ctrl+Shift+Z, the Z held holdMs; when the Z went down, or a negative value.
  double press(int holdMs) {
    constexpr std::uint32_t Shift = 1, Ctrl = 4;  // the modifier masks of the US keymap
    key(KEY_LEFTCTRL, true, Ctrl);
    key(KEY_LEFTSHIFT, true, Ctrl | Shift);
    wl_display_flush(conn_->display());
    const double down = Now();
    key(KEY_Z, true, Ctrl | Shift);
    wl_display_flush(conn_->display());
    QThread::msleep(static_cast<unsigned long>(holdMs));
    key(KEY_Z, false, Ctrl | Shift);
    key(KEY_LEFTSHIFT, false, Ctrl);
    key(KEY_LEFTCTRL, false, 0);
    return conn_->roundtrip() ? down : -1;
  }

 private:
  void key(std::uint32_t code, bool isDown, std::uint32_t mods) {
    const auto ms = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now().time_since_epoch())
                                                   .count());
    zwp_virtual_keyboard_v1_key(keyboard_, ms, code, isDown ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    zwp_virtual_keyboard_v1_modifiers(keyboard_, mods, 0, 0, 0);
  }
  std::unique_ptr<platform::WaylandConnection> conn_;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
};

// Ctrl+Shift+Z held 80 ms; the time the Z went down, or a negative value.
double PressHeld() {
  if (OnSway()) {
    if (!TypingOnly) {
      static SwayKeyboard keyboard;
      static const bool opened = keyboard.open();
      return opened ? keyboard.press(HoldMs) : -1;
    }
    QProcess keys;
    keys.start("wtype", {"-k", "Tab", "Salt Lake City, UT 84101"});
    if (!keys.waitForStarted(5000)) return -1;
    const double down = Now();
    return keys.waitForFinished(5000) ? down : -1;
  }
  static Display* d = XOpenDisplay(nullptr);
  if (!d) return -1;
  if (TypingOnly) {
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    const double down = Now();
    for (const char c : std::string("\tSalt Lake City, UT 84101")) {
      const KeySym sym = c == '\t'  ? XK_Tab
                         : c == ',' ? XK_comma
                         : c == ' ' ? XK_space
                                    : static_cast<KeySym>(std::tolower(static_cast<unsigned char>(c)));
      const bool up = std::isupper(static_cast<unsigned char>(c));
      if (up) XTestFakeKeyEvent(d, shift, True, CurrentTime);
      XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, CurrentTime);
      XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, CurrentTime);
      if (up) XTestFakeKeyEvent(d, shift, False, CurrentTime);
    }
    XSync(d, False);
    return down;
  }
  const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L), shift = XKeysymToKeycode(d, XK_Shift_L),
                z = XKeysymToKeycode(d, XK_z);
  XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
  XTestFakeKeyEvent(d, shift, True, CurrentTime);
  XSync(d, False);
  XTestFakeKeyEvent(d, z, True, CurrentTime);
  XSync(d, False);
  const double down = Now();
  QThread::msleep(HoldMs);
  for (KeyCode k : {z, shift, ctrl}) XTestFakeKeyEvent(d, k, False, CurrentTime);
  XSync(d, False);
  return down;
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

void Report(const char* name, std::vector<double> ms, int rounds) {
  if (ms.empty()) {
    std::printf("%-34s no round completed\n", name);
    return;
  }
  std::printf("%s: typed in %zu of %d presses\n", name, ms.size(), rounds);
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
    if (r > 0 && !browser.reload()) {
      std::fprintf(stderr, "round %d: the page did not reload (%s)\n", r, qPrintable(browser.title()));
      break;
    }
    watch.readAll();
    QByteArray seen;
    const double down = PressHeld();
    if (down < 0) break;
    static const QRegularExpression last(QRegularExpression::escape(Typed) + "[^|]*\\|ce=[^|]*\\|t=(\\d+)\\|");
    QRegularExpressionMatch m;
    // The stream may miss a change: the title as it is now settles it.
    if (!waitUntil([&] { return (m = last.match(QString::fromUtf8(seen += watch.readAll()))).hasMatch(); }, 20000))
      m = last.match(browser.title());
    if (!m.hasMatch()) {
      std::fprintf(stderr, "round %d: not typed (%s); windows: %s\n", r, qPrintable(browser.title()),
                   qPrintable(Titles().join(" | ")));
      // A notice left open would take the next press's focus.
      if (BoxShown("Orvex 2000 Error") && Key("Return")) waitUntil([] { return !BoxShown("Orvex 2000 Error"); }, 10000);
      continue;
    }
    std::fprintf(stderr, "round %d: key down %.0f, last character %s\n", r, down, qPrintable(m.captured(1)));
    ms.push_back(m.captured(1).toDouble() - down);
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
  std::printf("%s, key held 80 ms, from the key going down to the page taking in the last of 24 characters\n",
              OnSway() ? "sway" : "X11 (openbox)");
  // A third argument picks one browser: firefox, chromium or chromium-defaults.
  const QString only = argc > 2 ? QString(argv[2]) : QString();
  TypingOnly = argc > 3 && QString(argv[3]) == "typing";
  const struct {
    Kind kind;
    const char* arg;
    const char* name;
  } browsers[] = {{Kind::Firefox, "firefox", "Firefox ESR"},
                  {Kind::ChromiumAccessible, "chromium", "Chromium --force-renderer-accessibility"},
                  {Kind::Chromium, "chromium-defaults", "Chromium on its defaults"}};
  for (const auto& [kind, arg, name] : browsers) {
    if (!only.isEmpty() && only != arg) continue;
    // The previous browser's window must be gone: its title would be taken
    // for this one's.
    waitUntil([] { return FormTitle("84101").isEmpty(); }, 30000);
    Browser browser(kind, orvex.path(""), "84101");
    std::string why;
    if (!browser.ready(why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    Report(name, Rounds(browser, rounds), rounds);
  }
  return 0;
}
