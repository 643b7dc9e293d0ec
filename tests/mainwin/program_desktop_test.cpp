// The real program on a private X server (run_desktop.sh) under a window
// manager that draws frames (openbox): where the window opens after a
// restart, how the end of the session saves the settings, and a tray that
// starts after the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include "desktop_hotkeys/orvex_fixture.h"
#include "support/datadir_builder.h"

// Last: Xlib's macros clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "desktop_hotkeys/x_input.h"

namespace orvex::desktop {
namespace {

bool run(const QString& program, const QStringList& args) { return output(program, args).has_value(); }

// A connection of the test's own for looking at windows.
class X {
 public:
  X() : d_(XOpenDisplay(nullptr)) {}
  ~X() {
    if (d_) XCloseDisplay(d_);
  }
  Display* get() const { return d_; }

  // The corner of the window manager's frame around a client window (the
  // client's own corner where nothing frames it); nullopt when it is gone.
  std::optional<QPoint> frameCorner(unsigned long client) {
    Window w = client, root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    for (;;) {
      if (!XQueryTree(d_, w, &root, &parent, &kids, &n)) return std::nullopt;
      if (kids) XFree(kids);
      if (parent == root || parent == 0) break;
      w = parent;
    }
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d_, w, &a)) return std::nullopt;
    return QPoint(a.x, a.y);
  }

  // WM_STATE of a client window: 1 normal, 3 minimised, 0 withdrawn or none.
  long wmState(unsigned long client) {
    const Atom wmState = XInternAtom(d_, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long state = 0;
    if (XGetWindowProperty(d_, client, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                           &data) == Success &&
        data && count >= 1 && format == 32)
      state = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    return state;
  }

 private:
  Display* d_;
};

// A desktop panel's notification area, reduced to the protocol: it owns the
// tray selection, announces itself, and notes the icons that ask to dock.
// Destroying it is the panel ending.
class TrayHost {
 public:
  TrayHost() {
    Display* d = x_.get();
    if (!d) return;
    opcode_ = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    owned_ = ClaimTraySelection(d, window_);
  }
  bool owned() const { return owned_; }
  // Waits for an icon's dock request.
  bool dockRequested() {
    return waitUntil([this] {
      XEvent ev;
      while (XCheckTypedWindowEvent(x_.get(), window_, ClientMessage, &ev))
        if (ev.xclient.message_type == opcode_ && ev.xclient.data.l[1] == 0) return true;
      return false;
    }, 20000);
  }

 private:
  X x_;  // closing it destroys the window and drops the selection
  Window window_ = 0;
  Atom opcode_ = 0;
  bool owned_ = false;
};

// The program in a folder of its own with a one-place data set, started
// under the current $DISPLAY.
class Program {
 public:
  Program() {
    testing::WriteOnePlaceDataSet(path("").toStdString());
    const QString exe = path("orvex");
    ok_ = QFile::copy(QStringLiteral(ORVEX_EXE), exe) &&
          QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner) && QDir().mkpath(path("run")) &&
          QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  ~Program() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  QString path(const QString& name) const { return dir_.filePath(name); }
  void writeIni(const QByteArray& text) {
    QFile f(path("ORVEX.INI"));
    ok_ = ok_ && f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
  }
  QString ini() const {
    QFile f(path("ORVEX.INI"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }
  bool launch() {
    if (!ok_) return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVEX_INI", path("ORVEX.INI"));
    env.insert("ORVEX_PRESS_LOG", "-");  // the program's record of each press, shown with a failure
    env.insert("XDG_RUNTIME_DIR", path("run"));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(path("orvex"), {});
    return process_.waitForStarted(10000);
  }
  // Starts it and waits for its main window; 0 when none showed.
  unsigned long start() {
    if (!launch()) return 0;
    unsigned long w = 0;
    waitUntil([&] { return (w = mainWindow()) != 0; }, 30000);
    return w;
  }
  unsigned long mainWindow() const { return windowOf(process_.processId(), MainWindowTitle); }
  void signal(int sig) { ::kill(static_cast<pid_t>(process_.processId()), sig); }
  // Waits until the program has ended; false when it still runs.
  bool ended(int timeoutMs = 30000) {
    return waitUntil([this] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
  }
  int exitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  bool ok_ = dir_.isValid();
};

int WindowHeight(unsigned long w) {
  const auto out = output("xdotool", {"getwindowgeometry", QString::number(w)});
  if (!out) return 0;
  const int at = out->indexOf(QLatin1String("Geometry: "));
  return at < 0 ? 0 : out->mid(at + 10).section('x', 1, 1).section('\n', 0, 0).toInt();
}

// Alt+I and "salt" typed right behind it: the city search opens the answer
// list, which shows that the keys arrived and the search mode changed.
bool SwitchToCityAndSearch(unsigned long w) {
  const int collapsed = WindowHeight(w);
  return run("xdotool", {"windowfocus", "--sync", QString::number(w)}) &&
         run("xdotool", {"key", "--clearmodifiers", "alt+i"}) &&
         run("xdotool", {"type", "--delay", "20", "salt"}) &&
         waitUntil([&] { return WindowHeight(w) > collapsed; }, 15000);
}

bool Terminate(Program& p, unsigned long w) {
  return run("xdotool", {"windowactivate", "--sync", QString::number(w)}) &&
         run("xdotool", {"key", "--clearmodifiers", "ctrl+t"}) && p.ended();
}

class ProgramOnDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wm_ = StartOpenbox(); }
  static void TearDownTestSuite() { StopOpenbox(wm_); }
  void SetUp() override {
    if (wm_->state() != QProcess::Running) GTEST_SKIP() << "openbox is needed to frame the windows";
  }
  static QProcess* wm_;
};
QProcess* ProgramOnDesktop::wm_ = nullptr;

// Start, move, close, and three restarts: the frame opens exactly where it
// was closed, in each way the window lives. A first start at the stored
// default corner shows the whole frame, title bar included.
TEST_F(ProgramOnDesktop, WindowReopensWhereItWasClosed) {
  X x;
  for (int method : {3, 2, 1}) {
    SCOPED_TRACE("Show Method " + std::to_string(method));
    TrayHost tray;  // tray mode needs a tray to live in without a notice
    ASSERT_TRUE(tray.owned());
    Program p;
    p.writeIni(QStringLiteral("[Preferences]\nShow Method=%1\n").arg(method).toLatin1());
    unsigned long w = p.start();
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(waitUntil([&] { return x.frameCorner(w) == QPoint(0, 0); }, 10000))
        << "first start: frame at " << x.frameCorner(w).value_or(QPoint(-999, -999)).y();

    ASSERT_TRUE(run("xdotool", {"windowmove", QString::number(w), "150", "120"}));
    std::optional<QPoint> moved;
    ASSERT_TRUE(waitUntil([&] { return (moved = x.frameCorner(w)) && *moved != QPoint(0, 0); }, 10000));
    ASSERT_TRUE(Terminate(p, w));

    for (int round = 1; round <= 3; ++round) {
      w = p.start();
      ASSERT_NE(w, 0u) << "round " << round;
      // Give the program time to misplace it: the frame must be there and stay.
      EXPECT_TRUE(waitUntil([&] { return x.frameCorner(w) == moved; }, 10000)) << "round " << round;
      const QString left = QStringLiteral("Main Window Left=%1").arg(moved->x());
      const QString top = QStringLiteral("Main Window Top=%1").arg(moved->y());
      ASSERT_TRUE(Terminate(p, w)) << "round " << round;
      EXPECT_TRUE(p.ini().contains(left) && p.ini().contains(top)) << p.ini().toStdString();
    }
  }
}

// A window manager that frames the window late (a busy machine): the frame
// still lands at the stored corner, title bar on the screen. The window
// manager is held stopped from before the program starts until well after
// the program has asked for its window to be shown.
TEST_F(ProgramOnDesktop, FrameLandsAtItsCornerWhenTheWindowManagerIsLate) {
  X x;
  const pid_t wm = static_cast<pid_t>(wm_->processId());
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{wm};
  for (int method : {3, 2, 1}) {
    SCOPED_TRACE("Show Method " + std::to_string(method));
    TrayHost tray;
    ASSERT_TRUE(tray.owned());
    Program p;
    p.writeIni(QStringLiteral("[Preferences]\nShow Method=%1\n").arg(method).toLatin1());
    ASSERT_EQ(::kill(wm, SIGSTOP), 0);
    ASSERT_TRUE(p.launch());
    unsigned long w = 0;
    ASSERT_TRUE(waitUntil([&] {
      const auto out = output("xdotool", {"search", "--name", MainWindowTitle});
      return out && (w = out->section('\n', 0, 0).toULong()) != 0;
    }, 30000));
    // The late window manager: held past the time a program might give up on it.
    QThread::msleep(4000);
    ASSERT_EQ(::kill(wm, SIGCONT), 0);
    ASSERT_TRUE(waitUntil([&] { return !visibleWindows(MainWindowTitle).isEmpty(); }, 30000));
    EXPECT_TRUE(waitUntil([&] { return x.frameCorner(w) == QPoint(0, 0); }, 10000))
        << "frame at " << x.frameCorner(w).value_or(QPoint(-999, -999)).y();
    ASSERT_TRUE(Terminate(p, w));
    EXPECT_TRUE(p.ini().contains("Main Window Left=0") && p.ini().contains("Main Window Top=0"))
        << p.ini().toStdString();
  }
}

// Each signal that ends a session closes the program as the user would: the
// search mode changed just before is in ORVEX.INI afterwards.
TEST_F(ProgramOnDesktop, SignalsRunTheClosingSteps) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    Program p;
    p.writeIni("[Misc]\nLast Search=1\n");
    const unsigned long w = p.start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(SwitchToCityAndSearch(w));
    p.signal(sig);
    ASSERT_TRUE(p.ended());
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.ini().contains("Last Search=2")) << p.ini().toStdString();
  }
}

// An X server of the test's own, for the duration of a test: $DISPLAY
// points at it (for the program and xdotool) until it is stopped.
class OwnXServer {
 public:
  OwnXServer() : ours_(qgetenv("DISPLAY")) {
    xvfb_.start("Xvfb", {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    if (!xvfb_.waitForStarted(10000) || !waitUntil([&] { return xvfb_.canReadLine(); }, 30000)) return;
    qputenv("DISPLAY", ":" + xvfb_.readLine().trimmed());
    ok_ = true;
  }
  ~OwnXServer() {
    stop();
    qputenv("DISPLAY", ours_);
  }
  bool ok() const { return ok_; }
  bool stop() {
    xvfb_.terminate();
    return xvfb_.waitForFinished(10000);
  }

 private:
  QByteArray ours_;
  QProcess xvfb_;
  bool ok_ = false;
};

// The X server going away ends the program from inside Qt; the settings are
// saved all the same. The program runs on an X server of this test's own.
TEST_F(ProgramOnDesktop, DisplayGoingAwaySavesTheSettings) {
  OwnXServer server;
  ASSERT_TRUE(server.ok());
  Program p;
  p.writeIni("[Misc]\nLast Search=1\n");
  const unsigned long w = p.start();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(SwitchToCityAndSearch(w));
  ASSERT_TRUE(server.stop());
  ASSERT_TRUE(p.ended());
  EXPECT_TRUE(p.ini().contains("Last Search=2")) << p.ini().toStdString();
}

// A window manager starting at the same moment as the program (a session's
// autostart) can lose the program's first request to map its window, which
// then never shows. Here the test is that window manager: it drops the
// first map request and grants every later one.
TEST_F(ProgramOnDesktop, MainWindowShowsWhenTheFirstMapRequestIsLost) {
  OwnXServer server;
  ASSERT_TRUE(server.ok());
  X x;
  Display* d = x.get();
  ASSERT_NE(d, nullptr);
  XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
  XSync(d, False);
  Program p;
  ASSERT_TRUE(p.launch());
  int requests = 0;
  const bool shown = waitUntil([&] {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == MapRequest && ++requests > 1) {
        XMapWindow(d, ev.xmaprequest.window);
      } else if (ev.type == ConfigureRequest) {
        const XConfigureRequestEvent& c = ev.xconfigurerequest;
        XWindowChanges ch{c.x, c.y, c.width, c.height, c.border_width, c.above, c.detail};
        XConfigureWindow(d, c.window, static_cast<unsigned>(c.value_mask & ~(CWSibling | CWStackMode)), &ch);
      }
    }
    XFlush(d);
    return p.mainWindow() != 0;
  }, 30000);
  EXPECT_TRUE(shown) << requests << " map requests";
}

// Tray mode with the panel starting after the program: the notice says the
// window will be minimised; the icon docks once a tray appears, docks again
// when the tray restarts, and a window hidden in a tray that ends comes back
// minimised.
TEST_F(ProgramOnDesktop, TrayThatStartsLateGetsTheIcon) {
  X x;
  Program p;
  p.writeIni("[Preferences]\nShow Method=1\n");
  ASSERT_TRUE(p.launch());
  unsigned long notice = 0;
  ASSERT_TRUE(waitUntil([&] {
    const auto ids = visibleWindows("^Orvex 2000 Notice$");
    return (notice = ids.isEmpty() ? 0 : ids.first()) != 0;
  }, 30000));
  ASSERT_TRUE(run("xdotool", {"windowactivate", "--sync", QString::number(notice)}));
  ASSERT_TRUE(run("xdotool", {"key", "Return"}));
  unsigned long w = 0;
  ASSERT_TRUE(waitUntil([&] { return (w = p.mainWindow()) != 0; }, 30000));

  auto tray = std::make_unique<TrayHost>();
  ASSERT_TRUE(tray->owned());
  EXPECT_TRUE(tray->dockRequested());

  // Another window takes the activation: the program hides in the tray.
  Window other = XCreateSimpleWindow(x.get(), DefaultRootWindow(x.get()), 600, 400, 100, 100, 0, 0, 0);
  XStoreName(x.get(), other, "other program");
  XMapWindow(x.get(), other);
  XSync(x.get(), False);
  ASSERT_TRUE(waitUntil([&] { return !visibleWindows("^other program$").isEmpty(); }, 10000));
  ASSERT_TRUE(run("xdotool", {"windowactivate", "--sync", QString::number(other)}));
  // Hidden, not minimised: the icon leads back.
  ASSERT_TRUE(waitUntil([&] { return p.mainWindow() == 0 && x.wmState(w) != 3; }, 15000));

  tray.reset();  // the panel ends
  EXPECT_TRUE(waitUntil([&] { return x.wmState(w) == 3; }, 15000)) << "WM_STATE " << x.wmState(w);

  tray = std::make_unique<TrayHost>();  // and starts again
  ASSERT_TRUE(tray->owned());
  EXPECT_TRUE(tray->dockRequested());
}

}  // namespace
}  // namespace orvex::desktop
