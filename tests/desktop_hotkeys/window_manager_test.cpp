// Hot keys and the program's windows under a window manager that focuses,
// frames and moves windows (openbox on a private X server): the ZIP entry
// dialog in each show method with digits held as a person holds them, a
// press while a start-up notice is open, tray mode without a tray, and a
// window moved by its title bar in tray mode.
#include <gtest/gtest.h>

#include <QPoint>
#include <QProcess>
#include <cstdio>
#include <memory>
#include <random>

#include "desktop/desktop_support.h"
#include "desktop_hotkeys/orvex_fixture.h"
#include "desktop_hotkeys/x_input.h"  // last: Xlib's macros clash with Qt's headers

namespace orvex::desktop {
namespace {

constexpr int CtrlShiftK = 10, CtrlShiftZ = 25;
const QString Notice = "^Orvex 2000 Notice$";
const QString ZipEntry = "^Zip Entry$";
const QString ErrorBox = "^Orvex 2000 Error$";

// WM_STATE of a client window as xprop reads it: "Normal", "Iconic", or
// empty when it has none (withdrawn).
QString WmState(unsigned long w) {
  const auto out = output("xprop", {"-id", QString::number(w), "WM_STATE"});
  if (!out) return {};
  const int at = out->indexOf(QLatin1String("window state: "));
  return at < 0 ? QString() : out->mid(at + 14).section('\n', 0, 0).trimmed();
}

QString Titles(const QString& regex) {
  QStringList titles;
  for (unsigned long w : visibleWindows(regex))
    if (auto name = output("xdotool", {"getwindowname", QString::number(w)})) titles << name->trimmed();
  return titles.join(", ");
}

// Every box of the program's that is open, closed with its default button.
void CloseBoxes() {
  for (unsigned long w : visibleWindows("^Orvex 2000 (Notice|Error)$")) {
    run("xdotool", {"windowactivate", "--sync", QString::number(w)});
    run("xdotool", {"key", "Return"});
  }
}

// Where a client window's top left corner is on the screen.
QPoint ClientCorner(unsigned long w) {
  const auto out = output("xwininfo", {"-id", QString::number(w)});
  if (!out) return {};
  auto value = [&](const char* label) { return out->section(QLatin1String(label), 1).section('\n', 0, 0).trimmed().toInt(); };
  return {value("Absolute upper-left X:"), value("Absolute upper-left Y:")};
}

// The window the window manager has made active (_NET_ACTIVE_WINDOW); 0 when none.
unsigned long ActiveWindow() {
  const auto out = output("xdotool", {"getactivewindow"});
  return out ? out->trimmed().toULong() : 0;
}

bool Activate(unsigned long w) { return run("xdotool", {"windowactivate", "--sync", QString::number(w)}); }

class UnderWindowManager : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wm_ = StartOpenbox(); }
  static void TearDownTestSuite() { StopOpenbox(wm_); }
  void SetUp() override {
    if (wm_->state() != QProcess::Running) GTEST_SKIP() << "openbox is needed";
    ASSERT_TRUE(keyboard.ok());
  }
  // Waits until the X focus is in the target window.
  bool TargetFocused(Target& target) {
    if (waitUntil([&] { return keyboard.focusedWindow() == target.window(); }, 2000)) return true;
    return Activate(target.window()) &&
           waitUntil([&] { return keyboard.focusedWindow() == target.window(); }, 10000);
  }
  static QProcess* wm_;
  Keyboard keyboard;
};
QProcess* UnderWindowManager::wm_ = nullptr;

// Twenty presses of the Key It In hot key in each show method, the five
// digits held 80-120 ms each: every press types the whole expansion into
// the calling program, and the main window (back only after the typing in
// the normal method) never takes the focus from it.
TEST_F(UnderWindowManager, KeyedInZipArrivesWholeInEveryShowMethod) {
  const KeySym digits[] = {XK_8, XK_4, XK_1, XK_0, XK_1};
  constexpr int Rounds = 20;
  for (int method : {3, 2, 1}) {
    SCOPED_TRACE("Show Method " + std::to_string(method));
    std::unique_ptr<FakeTrayHost> tray;
    if (method == 1) {
      tray = std::make_unique<FakeTrayHost>();
      ASSERT_TRUE(tray->owned());
    }
    OrvexProgram orvex;
    orvex.writeIni(QStringLiteral("[Preferences]\nShow Method=%1\n\n").arg(method).toLatin1() +
                   HotKeySection(CtrlShiftK, 3, 1, "[CITY], [STATE]<TAB>[ZIP]"));
    ASSERT_TRUE(orvex.start());
    Target target;
    ASSERT_TRUE(target.ready());
    int whole = 0;
    for (int round = 0; round < Rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_TRUE(target.clear());
      ASSERT_TRUE(target.set("to "));
      ASSERT_TRUE(TargetFocused(target));
      keyboard.hotKey(XK_k).sync();
      ASSERT_TRUE(waitUntil([&] {
        const auto dialog = visibleWindows(ZipEntry);
        return dialog.size() == 1 && keyboard.focusedWindow() == dialog.first();
      }, 15000)) << "open: " << Titles(".").toStdString();
      std::minstd_rand rng(method * 100 + round);
      for (KeySym digit : digits) keyboard.down(digit, 30 + rng() % 40).up(digit, 80 + rng() % 41);
      keyboard.sync();
      const bool typed = target.fieldIs(2, "84101", 15000) && target.field(1) == "to Salt Lake City, UT";
      EXPECT_TRUE(typed) << target.field(1).toStdString() << " | " << target.field(2).toStdString()
                         << "; open: " << Titles(".").toStdString();
      // The normal window is back, behind the calling program, which keeps
      // the keyboard: a key pressed now lands in its field.
      if (method == 3) {
        EXPECT_TRUE(waitUntil([&] { return orvex.mainWindow() != 0; }, 15000));
      }
      keyboard.down(XK_x).up(XK_x).sync();
      const bool kept = target.fieldIs(2, "84101x", 15000);
      EXPECT_TRUE(kept) << "field 2: " << target.field(2).toStdString()
                        << ", focus on " << keyboard.focusedWindow() << ", target " << target.window();
      EXPECT_TRUE(visibleWindows(Notice).isEmpty()) << Titles(Notice).toStdString();
      if (typed && kept) ++whole;
      CloseBoxes();
    }
    std::printf("Show Method %d: %d of %d keyed-in presses typed whole, the focus kept\n", method, whole, Rounds);
  }
}

// The notice that there is no tray blocks the start-up until it is closed,
// and a desktop may leave it behind other windows. A hot key pressed in
// another program meanwhile is answered from the data; a tray that appears
// closes the notice, and the program goes on to show its window.
TEST_F(UnderWindowManager, PressWhileTheNoTrayNoticeIsOpenAndATrayAppearingLater) {
  OrvexProgram orvex;
  orvex.writeIni("[Preferences]\nShow Method=1\n\n" + HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]"));
  ASSERT_TRUE(orvex.launch());
  ASSERT_TRUE(waitUntil([&] { return visibleWindows(Notice).size() == 1; }, 30000));
  Target target("Ship to 84101 ");
  ASSERT_TRUE(target.ready());
  ASSERT_TRUE(TargetFocused(target));

  keyboard.hotKey(XK_z).sync();

  EXPECT_TRUE(target.fieldIs(1, "Ship to 84101 Salt Lake City, UT", 15000))
      << target.field(1).toStdString() << "; open: " << Titles(".").toStdString();
  EXPECT_EQ(visibleWindows(Notice).size(), 1u) << "only the start-up notice is open";

  FakeTrayHost tray;
  ASSERT_TRUE(tray.owned());
  EXPECT_TRUE(waitUntil([&] { return visibleWindows(Notice).isEmpty(); }, 15000));
  EXPECT_TRUE(waitUntil([&] { return orvex.anyMainWindow() != 0; }, 15000));
  EXPECT_TRUE(orvex.running());
}

// A box of a press left open, wherever the window manager put it, must not
// make the hot keys seem dead: the next press closes it and runs, made from
// the calling program or from the box itself (which gives the focus back).
TEST_F(UnderWindowManager, APressClosesTheBoxTheLastPressLeftOpenAndRuns) {
  OrvexProgram orvex;
  orvex.writeIni(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]"));
  ASSERT_TRUE(orvex.start());
  Target target;
  ASSERT_TRUE(target.ready());
  for (const bool fromTheBox : {false, true}) {
    SCOPED_TRACE(fromTheBox ? "pressed in the box" : "pressed in the calling program");
    ASSERT_TRUE(target.set("no zip here "));
    ASSERT_TRUE(TargetFocused(target));
    keyboard.hotKey(XK_z).sync();
    ASSERT_TRUE(waitUntil([] { return visibleWindows(ErrorBox).size() == 1; }, 15000)) << Titles(".").toStdString();
    // The user puts a ZIP code in the field and goes on, the box left open.
    ASSERT_TRUE(target.set("Ship to 84101 "));
    if (fromTheBox) {
      ASSERT_TRUE(Activate(visibleWindows(ErrorBox).first()));
    } else {
      ASSERT_TRUE(TargetFocused(target));
    }

    keyboard.hotKey(XK_z).sync();

    EXPECT_TRUE(target.fieldIs(1, "Ship to 84101 Salt Lake City, UT", 15000))
        << target.field(1).toStdString() << "; open: " << Titles(".").toStdString();
    EXPECT_TRUE(waitUntil([] { return visibleWindows(ErrorBox).isEmpty(); }, 15000)) << Titles(".").toStdString();
    EXPECT_EQ(keyboard.focusedWindow(), target.window());
    CloseBoxes();
  }
}

// Tray mode: the window a Display Only press shows hides again as soon as
// the user turns to another window, every time, with the ZIP code read from
// the calling program (Ctrl+Shift+Z) or keyed in (Ctrl+Shift+K).
TEST_F(UnderWindowManager, TrayWindowShownByDisplayOnlyHidesWhenAnotherWindowIsActivated) {
  FakeTrayHost tray;
  ASSERT_TRUE(tray.owned());
  OrvexProgram orvex;
  orvex.writeIni("[Preferences]\nShow Method=1\n\n" + HotKeySection(CtrlShiftZ, 1, 3, "") +
                 HotKeySection(CtrlShiftK, 3, 3, ""));
  ASSERT_TRUE(orvex.start());
  Target target("84101 ");
  ASSERT_TRUE(target.ready());
  ASSERT_TRUE(TargetFocused(target));
  ASSERT_TRUE(waitUntil([&] { return orvex.mainWindow() == 0; }, 15000)) << "not hidden in the tray at start";
  for (const KeySym key : {XK_z, XK_k}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE((key == XK_z ? "from the program, press " : "keyed in, press ") + std::to_string(round + 1));
      keyboard.hotKey(key).sync();
      if (key == XK_k) {
        ASSERT_TRUE(waitUntil([&] {
          const auto dialog = visibleWindows(ZipEntry);
          return dialog.size() == 1 && keyboard.focusedWindow() == dialog.first();
        }, 15000)) << "open: " << Titles(".").toStdString();
        for (KeySym digit : {XK_8, XK_4, XK_1, XK_0, XK_1}) keyboard.down(digit, 30).up(digit, 60);
        keyboard.sync();
      }
      // In front as far as the window manager too is concerned (the window
      // has the focus from the program's own request before that): turning
      // away sooner would race the window manager's answer to the press.
      unsigned long main = 0;
      ASSERT_TRUE(waitUntil([&] {
        return (main = orvex.mainWindow()) != 0 && keyboard.focusedWindow() == main && ActiveWindow() == main;
      }, 15000)) << "focus on " << keyboard.focusedWindow() << ", active " << ActiveWindow()
                 << "; open: " << Titles(".").toStdString();

      ASSERT_TRUE(Activate(target.window()));

      EXPECT_TRUE(waitUntil([&] { return orvex.mainWindow() == 0; }, 15000)) << "open: " << Titles(".").toStdString();
    }
  }
}

// Tray mode where there is no tray: the program minimises instead of hiding,
// and `orvex --show` or a second start calls it up again, in front.
TEST_F(UnderWindowManager, WithoutATrayTheMinimisedWindowIsCalledUp) {
  OrvexProgram orvex;
  orvex.writeIni("[Preferences]\nShow Method=1\n\n");
  ASSERT_TRUE(orvex.launch());
  ASSERT_TRUE(waitUntil([&] { return visibleWindows(Notice).size() == 1; }, 30000));
  CloseBoxes();
  unsigned long main = 0;
  ASSERT_TRUE(waitUntil([&] { return (main = orvex.mainWindow()) != 0; }, 30000));
  for (const QStringList& args : {QStringList{"--show"}, QStringList{}}) {
    SCOPED_TRACE(args.isEmpty() ? "second start" : "--show");
    Target target;
    ASSERT_TRUE(target.ready());
    ASSERT_TRUE(TargetFocused(target));
    ASSERT_TRUE(waitUntil([&] { return WmState(main) == "Iconic"; }, 15000)) << WmState(main).toStdString();

    EXPECT_EQ(orvex.command(args), 0);

    EXPECT_TRUE(waitUntil([&] { return WmState(main) == "Normal" && keyboard.focusedWindow() == main; }, 15000))
        << WmState(main).toStdString() << ", focus on " << keyboard.focusedWindow();
    EXPECT_TRUE(visibleWindows("^Orvex 2000$").size() == 1);
  }
}

// Tray mode: moving the window by its title bar keeps it on the screen (the
// window manager's grab makes the program inactive for the move); turning to
// another program afterwards still hides it.
TEST_F(UnderWindowManager, TrayModeWindowStaysWhileMovedByItsTitleBar) {
  FakeTrayHost tray;
  ASSERT_TRUE(tray.owned());
  OrvexProgram orvex;
  orvex.writeIni("[Preferences]\nShow Method=1\n\n");
  ASSERT_TRUE(orvex.start());
  const unsigned long main = orvex.mainWindow();
  ASSERT_TRUE(Activate(main));
  ASSERT_TRUE(waitUntil([&] { return keyboard.focusedWindow() == main; }, 10000));

  // The title bar lies just above the client area. The drag takes a second
  // or so, as a person's does; the window must be there all along.
  const QPoint corner = ClientCorner(main);
  Mouse mouse;
  ASSERT_TRUE(mouse.ok());
  mouse.moveTo(corner.x() + 100, corner.y() - 8).button(1, true, 20).sync();
  bool stayed = true;
  for (int step = 1; step <= 20; ++step) {
    mouse.moveTo(corner.x() + 100 + step * 5, corner.y() - 8 + step * 3, 60).sync();
    stayed = stayed && orvex.mainWindow() == main;
  }
  mouse.button(1, false, 20).sync();
  EXPECT_TRUE(stayed);
  // Active again once the move is over, and moved.
  EXPECT_TRUE(waitUntil([&] { return keyboard.focusedWindow() == main; }, 10000));
  EXPECT_EQ(orvex.mainWindow(), main);
  EXPECT_EQ(ClientCorner(main), corner + QPoint(100, 60)) << "the window was not moved by its title bar";

  Target target;
  ASSERT_TRUE(target.ready());
  EXPECT_TRUE(waitUntil([&] { return orvex.mainWindow() == 0; }, 15000));
}

}  // namespace
}  // namespace orvex::desktop
