// What the program costs while the user does nothing: its processor time and
// how often its threads are switched in (context switches, each a wake-up),
// over a minute, with the window shown and holding the keyboard focus, and
// with the window hidden in a notification area. Each case first waits for
// the program to settle (the caret stops blinking some seconds after the
// last key). Run on a private X server: bench/idle/run.sh [seconds].
#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop_hotkeys/orvex_fixture.h"

// Last: Xlib's macros clash with Qt's headers.
#include "desktop_hotkeys/x_input.h"

namespace {

using namespace orvex::desktop;

struct Usage {
  double cpuMs = 0;
  long switches = 0;
};

// Summed over the process's threads: scheduler run time and both kinds of
// context switch.
Usage UsageOf(qint64 pid) {
  Usage u;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream sched(task.path() / "schedstat");
    double ns = 0;
    if (sched >> ns) u.cpuMs += ns / 1e6;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        u.switches += std::atol(line.substr(line.find(':') + 1).c_str());
    }
  }
  return u;
}

bool run(const QString& program, const QStringList& args) { return output(program, args).has_value(); }

// Lets the event loop of this process run (the fixture's helpers need it).
void Pause(int ms) { waitUntil([] { return false; }, ms); }

void Measure(const char* what, qint64 pid, int seconds) {
  const Usage a = UsageOf(pid);
  Pause(seconds * 1000);
  const Usage b = UsageOf(pid);
  const double perMinute = 60.0 / seconds;
  std::printf("%-34s over %d s: CPU %.1f ms, %ld context switches (%.1f a minute)\n", what, seconds,
              b.cpuMs - a.cpuMs, b.switches - a.switches, (b.switches - a.switches) * perMinute);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  constexpr int kSettleMs = 15000;  // past the caret's rest and the start-up's last steps

  {
    OrvexProgram p;
    p.writeIni("[Misc]\nLast Search=1\n");
    if (!p.start()) {
      std::fprintf(stderr, "the program did not start\n");
      return 2;
    }
    run("xdotool", {"windowfocus", "--sync", QString::number(p.mainWindow())});
    run("xdotool", {"type", "--delay", "20", "841"});
    Pause(kSettleMs);
    Measure("window shown, focused, no tray", p.pid(), seconds);
  }

  QProcess* wm = StartOpenbox();
  {
    FakeTrayHost tray;
    if (!tray.owned()) {
      std::fprintf(stderr, "could not own the tray selection\n");
      return 2;
    }
    OrvexProgram p;
    p.writeIni("[Preferences]\nShow Method=1\n");
    if (!p.start()) {
      std::fprintf(stderr, "the program did not start\n");
      return 2;
    }
    // Another window takes the activation: the program hides in the tray.
    Display* d = XOpenDisplay(nullptr);
    Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 600, 400, 100, 100, 0, 0, 0);
    XStoreName(d, other, "other program");
    XMapWindow(d, other);
    XSync(d, False);
    waitUntil([] { return !visibleWindows("^other program$").isEmpty(); }, 10000);
    run("xdotool", {"windowactivate", "--sync", QString::number(other)});
    if (!waitUntil([&] { return p.mainWindow() == 0; }, 15000)) {
      std::fprintf(stderr, "the window did not hide in the tray\n");
      return 2;
    }
    Pause(kSettleMs);
    Measure("window hidden in the tray", p.pid(), seconds);
    XCloseDisplay(d);
  }
  StopOpenbox(wm);
  return 0;
}
