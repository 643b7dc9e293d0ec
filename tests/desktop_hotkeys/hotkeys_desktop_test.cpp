// Whole hot key presses against the real program on a private X server: the
// hook sees the combination, the program reads the calling field or the
// clipboard, looks the ZIP code up in its data and types or copies the result.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <cstdio>
#include <random>

#include "desktop/desktop_support.h"
#include "desktop_hotkeys/orvex_fixture.h"
#include "desktop_hotkeys/x_input.h"  // last: Xlib's macros clash with Qt's headers
#include <X11/Xatom.h>

namespace orvex::desktop {
namespace {

constexpr int CtrlShiftA = 0, CtrlShiftK = 10, CtrlShiftZ = 25;

bool CapsLockOn() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XkbStateRec state{};
  const bool on = XkbGetState(d, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask);
  XCloseDisplay(d);
  return on;
}

bool Key(const char* combination) { return run("xdotool", {"key", "--clearmodifiers", combination}); }

class HotKeysOnDesktop : public ::testing::Test {
 protected:
  void TearDown() override {
    // Leave Caps Lock off for the next test, whatever this one did.
    if (CapsLockOn()) run("xdotool", {"key", "Caps_Lock"});
  }
  void Start(const QByteArray& ini) {
    orvex.writeIni(ini);
    ASSERT_TRUE(orvex.start());
  }
  OrvexProgram orvex;
};

TEST_F(HotKeysOnDesktop, FromCallingFieldIntoCallingField) {
  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]<TAB>[ZIP]"));
  for (bool capsLock : {false, true}) {
    SCOPED_TRACE(capsLock ? "Caps Lock on" : "Caps Lock off");
    Target target("Ship to 84101 ");
    ASSERT_TRUE(target.ready());
    if (capsLock) {
      ASSERT_TRUE(run("xdotool", {"key", "Caps_Lock"}));
    }

    ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+z"}));

    // Typed after the field's own text, in the case of the data whatever Caps
    // Lock says; Tab moved on to the second field.
    EXPECT_TRUE(target.fieldIs(2, "84101", 15000)) << target.field(2).toStdString();
    EXPECT_EQ(target.field(1), "Ship to 84101 Salt Lake City, UT");
    if (capsLock) {
      // Still on for the user afterwards: a letter typed now comes out capital.
      ASSERT_TRUE(run("xdotool", {"type", "x"}));
      EXPECT_TRUE(target.fieldIs(2, "84101X"));
      EXPECT_TRUE(CapsLockOn());
      run("xdotool", {"key", "Caps_Lock"});
    }
  }
}

// The hot key's grab would keep the keyboard from the calling program until
// the key comes up (a browser takes that for losing the focus, and only then
// starts taking it back): it is let go as soon as the press is seen, and the
// text is still typed only once the keys are let go.
TEST_F(HotKeysOnDesktop, TheKeyboardIsLetGoWhileTheHotKeyIsStillHeld) {
  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]<TAB>[ZIP]"));
  Target target("84101 ");
  ASSERT_TRUE(target.ready());
  Keyboard keyboard;
  ASSERT_TRUE(keyboard.ok());
  keyboard.down(XK_Control_L).down(XK_Shift_L, 2).down(XK_z, 3).sync();
  EXPECT_TRUE(waitUntil([&] { return keyboard.keyboardFree(); }, 5000)) << "the hot key's grab kept the keyboard";
  EXPECT_EQ(target.field(2), "");
  keyboard.up(XK_z, 5).up(XK_Shift_L, 2).up(XK_Control_L, 2).sync();
  EXPECT_TRUE(target.fieldIs(2, "84101", 15000)) << target.field(2).toStdString();
  EXPECT_EQ(target.field(1), "84101 Salt Lake City, UT");
}

TEST_F(HotKeysOnDesktop, FromClipboardIntoClipboard) {
  Start(HotKeySection(CtrlShiftA, 2, 2, "[CITY], [STATE] [ZIP]"));
  Target target;
  ASSERT_TRUE(target.ready());
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText("84101");

  ASSERT_TRUE(Key("ctrl+shift+a"));

  EXPECT_TRUE(waitUntil([&] { return clipboard->text() == "Salt Lake City, UT 84101"; }, 15000))
      << clipboard->text().toStdString();
  EXPECT_EQ(target.field(1), "");  // nothing typed, the keys were the program's
}

TEST_F(HotKeysOnDesktop, KeyedInZipGoesBackIntoTheCallingField) {
  Start(HotKeySection(CtrlShiftK, 3, 1, "[CITY]"));
  Keyboard keyboard;
  ASSERT_TRUE(keyboard.ok());
  Target target("to ");
  ASSERT_TRUE(target.ready());

  ASSERT_TRUE(Key("ctrl+shift+k"));
  // The entry dialog comes up with the keyboard focus: the user just types.
  // (The window manager shows it a moment before it gives it the focus; a
  // key typed in between, sooner than any user, went to the calling field.)
  ASSERT_TRUE(waitUntil([&] {
    const auto dialog = visibleWindows("^Zip Entry$");
    return dialog.size() == 1 && keyboard.focusedWindow() == dialog.first();
  }, 15000));
  ASSERT_TRUE(run("xdotool", {"type", "84101"}));

  EXPECT_TRUE(target.fieldIs(1, "to Salt Lake City", 15000)) << target.field(1).toStdString();
  EXPECT_TRUE(visibleWindows("^Zip Entry$").isEmpty());
}

TEST_F(HotKeysOnDesktop, KeyedInDigitsHeldAsAUserHoldsThemAllArrive) {
  // The dialog closes on the fifth digit going down; the place is typed only
  // once that key is up again, or its digit would be lost in the text.
  Start(HotKeySection(CtrlShiftK, 3, 1, "[ZIP] [CITY], [STATE] [ZIP]"));
  Keyboard keyboard;
  ASSERT_TRUE(keyboard.ok());
  Target target("to ");
  ASSERT_TRUE(target.ready());
  const KeySym digits[] = {XK_8, XK_4, XK_1, XK_0, XK_1};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(target.set("to "));
    ASSERT_TRUE(Key("ctrl+shift+k"));
    ASSERT_TRUE(waitUntil([&] {
      const auto dialog = visibleWindows("^Zip Entry$");
      return dialog.size() == 1 && keyboard.focusedWindow() == dialog.first();
    }, 15000));
    std::minstd_rand rng(round + 1);
    for (KeySym digit : digits)
      keyboard.down(digit, 30 + rng() % 40).up(digit, 80 + rng() % 41);  // held 80-120 ms
    keyboard.sync();
    EXPECT_TRUE(target.fieldIs(1, "to 84101 Salt Lake City, UT 84101", 15000))
        << target.field(1).toStdString();
    EXPECT_TRUE(keyboard.everyKeyUp());
  }
}

// Six presses of a hot key 0-40 ms apart, again and again: the field must only
// ever hold whole expansions. A press made while one is typed is lost; one
// made after it types a whole expansion of its own. With the user holding
// Shift while typing runs, typing waits and goes on where it stopped, with the
// case of the text and the user's Caps Lock as they were.
TEST_F(HotKeysOnDesktop, RepeatedPressesNeverCutAnExpansion) {
  constexpr int CtrlShiftY = 24;
  const char* format = "[CITY], [STATE] [ZIP] - [COUNTY] Co.;";
  const QString expansion = "Salt Lake City, UT 84101 - Salt Lake Co.;";
  // Typing 41 characters is over before a user (or this test) can react to
  // it; for Shift to come down while typing runs, that hot key types the same
  // expansion six times over.
  const QByteArray longFormat = QByteArray(format).repeated(6);
  Start(HotKeySection(CtrlShiftZ, 1, 1, format) +
        HotKeySection(CtrlShiftY, 1, 1, longFormat.constData()) +
        HotKeySection(CtrlShiftA, 2, 2, "[CITY] [ZIP] idle"));
  Keyboard keyboard;
  ASSERT_TRUE(keyboard.ok());
  Target target;
  ASSERT_TRUE(target.ready());
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString prefix = "84101 ";

  // Once the program takes a press of Ctrl+Shift+A, every press before it
  // has been handled or dropped.
  auto idle = [&] {
    for (int attempt = 0; attempt < 100; ++attempt) {
      clipboard->setText("84101");
      keyboard.hotKey(XK_a).sync();
      if (waitUntil([&] { return clipboard->text() == "Salt Lake City 84101 idle"; }, 500))
        return true;
    }
    return false;
  };
  // How many whole expansions follow the prefix; -1 when anything else does.
  auto wholeExpansions = [&](const QString& field, const QString& whole) {
    if (!field.startsWith(prefix)) return -1;
    QString rest = field.mid(prefix.size());
    int n = 0;
    for (; rest.startsWith(whole); ++n) rest = rest.mid(whole.size());
    return rest.isEmpty() ? n : -1;
  };

  constexpr int Rounds = 20;
  int keptWaiting = 0;  // rounds in which Shift came down while typing ran
  for (bool holdShift : {false, true}) {
    const KeySym letter = holdShift ? XK_y : XK_z;
    const QString whole = holdShift ? expansion.repeated(6) : expansion;
    int typed[7] = {};
    for (int round = 0; round < Rounds; ++round) {
      SCOPED_TRACE(std::string(holdShift ? "Shift held, round " : "round ") + std::to_string(round));
      const bool capsLock = holdShift && round % 2 == 1;
      if (capsLock) keyboard.down(XK_Caps_Lock).up(XK_Caps_Lock).sync();
      ASSERT_TRUE(target.set(prefix));
      std::minstd_rand rng(round * 2 + holdShift + 1);
      keyboard.hotKey(letter).sync();
      if (holdShift) {
        // The user takes Shift (the right one) as soon as the expansion
        // starts to show, and keeps it down over the later presses.
        ASSERT_TRUE(waitUntil([&] { return target.field(1).size() > prefix.size(); }, 15000));
        keyboard.down(XK_Shift_R).sync();
      }
      for (int press = 1; press < 6; ++press) keyboard.hotKey(letter, rng() % 41);
      if (holdShift) keyboard.up(XK_Shift_R, 20 + rng() % 100);
      keyboard.sync();
      ASSERT_TRUE(idle());
      // The target may still be working through the keys it was sent; once
      // it reports a Return pressed now, it has taken in all of them.
      const int returns = target.returns();
      keyboard.down(XK_Return).up(XK_Return).sync();
      ASSERT_TRUE(waitUntil([&] { return target.returns() > returns; }, 15000));
      const int n = wholeExpansions(target.field(1), whole);
      EXPECT_GE(n, 1) << target.field(1).toStdString();
      if (n >= 0 && n <= 6) ++typed[n];
      // The presses made under Shift wait for it to be let go, and the first
      // expansion was still being typed then: they are dropped.
      if (holdShift && n == 1) ++keptWaiting;
      EXPECT_TRUE(keyboard.everyKeyUp());
      EXPECT_EQ(CapsLockOn(), capsLock);
      if (CapsLockOn()) keyboard.down(XK_Caps_Lock).up(XK_Caps_Lock).sync();
    }
    std::printf("%d rounds of six presses%s; rounds by whole expansions typed:", Rounds,
                holdShift ? " with Shift held" : "");
    for (int n = 0; n <= 6; ++n)
      if (typed[n]) std::printf(" %d: %d", n, typed[n]);
    std::printf("\n");
  }
  std::printf("Shift came down while typing ran in %d of %d rounds\n", keptWaiting, Rounds);
  // Otherwise the rounds with Shift would not have shown the wait.
  EXPECT_GT(keptWaiting, 0);
}

TEST_F(HotKeysOnDesktop, ZipMissingFromDataGivesNoticeAndTypesNothing) {
  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]<TAB>[ZIP]"));
  Target target("99999");
  ASSERT_TRUE(target.ready());
  const QString notice = "^Orvex 2000 Notice$";

  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    ASSERT_TRUE(run("xdotool", {"windowfocus", "--sync", QString::number(target.window())}));
    ASSERT_TRUE(Key("ctrl+shift+z"));
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(notice).size() == 1; }, 15000));
    const QString box = QString::number(visibleWindows(notice).first());
    ASSERT_TRUE(run("xdotool", {"windowfocus", "--sync", box}));
    ASSERT_TRUE(run("xdotool", {"key", "Return"}));
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(notice).isEmpty(); }));
  }
  // The second notice shows that the first press ended; neither field ever
  // reported a change.
  EXPECT_EQ(target.field(1), "");
  EXPECT_EQ(target.field(2), "");
}

// A terminal is off the accessibility bus and its toolkit is unknown: the
// program presses no key there to read it (Shift+Home means something else
// in a shell), says it could not read the field, and the line at the prompt
// stays exactly as typed, nothing selected.
TEST_F(HotKeysOnDesktop, ATerminalIsNotReadAndGetsNoKeys) {
  if (!output("which", {"xterm"})) GTEST_SKIP() << "xterm is needed (scripts/deps.sh --tests installs it)";
  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]"));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString line = dir.filePath("line");
  QProcess xterm;
  // The terminal must take the test's own keys first: xterm threw away the
  // first key typed into it on loaded runs (the "8" of the ZIP code, twice;
  // the program had typed nothing), also once its shell was up. So the shell
  // first reads lines until one is "go", typed again until it arrives, and
  // only then shows the prompt.
  xterm.start("xterm", {"-T", "orvex-terminal", "-e", "sh", "-c",
                        "while IFS= read -r w && [ \"$w\" != go ]; do :; done; printf 'zip> '; : > \"$0.ready\"; "
                        "IFS= read -r l; printf '%s' \"$l\" > \"$0\"",
                        line});
  ASSERT_TRUE(xterm.waitForStarted(10000));
  struct End {
    QProcess& p;
    ~End() {
      p.kill();
      p.waitForFinished(5000);
    }
  } end{xterm};
  unsigned long term = 0;
  ASSERT_TRUE(waitUntil([&] {
    const auto ids = visibleWindows("^orvex-terminal$");
    return (term = ids.isEmpty() ? 0 : ids.first()) != 0;
  }, 30000));
  ASSERT_TRUE(run("xdotool", {"windowfocus", "--sync", QString::number(term)}));
  for (int i = 0; i < 10 && !QFile::exists(line + ".ready"); ++i) {
    ASSERT_TRUE(run("xdotool", {"type", "go"}) && run("xdotool", {"key", "Return"}));
    waitUntil([&] { return QFile::exists(line + ".ready"); }, 3000);
  }
  ASSERT_TRUE(QFile::exists(line + ".ready")) << "the terminal took none of the test's keys";
  ASSERT_TRUE(run("xdotool", {"type", "84101"}));
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Atom primary = XA_PRIMARY;
  const Window ownerBefore = XGetSelectionOwner(d, primary);

  ASSERT_TRUE(Key("ctrl+shift+z"));
  const QString notice = "^Orvex 2000 Error$";
  ASSERT_TRUE(waitUntil([&] { return visibleWindows(notice).size() == 1; }, 15000));
  EXPECT_EQ(XGetSelectionOwner(d, primary), ownerBefore) << "something was selected";
  XCloseDisplay(d);
  const QString box = QString::number(visibleWindows(notice).first());
  ASSERT_TRUE(run("xdotool", {"windowfocus", "--sync", box}));
  ASSERT_TRUE(run("xdotool", {"key", "Return"}));
  ASSERT_TRUE(waitUntil([&] { return visibleWindows(notice).isEmpty(); }));

  // The line the shell reads once the user presses Return.
  ASSERT_TRUE(run("xdotool", {"windowfocus", "--sync", QString::number(term)}));
  ASSERT_TRUE(run("xdotool", {"key", "Return"}));
  QFile file(line);
  ASSERT_TRUE(waitUntil([&] { return file.exists() && xterm.state() == QProcess::NotRunning; }, 15000));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "84101");
}

TEST_F(HotKeysOnDesktop, AltRightClickCallsHiddenTrayWindowUp) {
  FakeTrayHost tray;
  ASSERT_TRUE(tray.owned());
  Start("[Misc]\nUse Mouse=Yes\n\n[Preferences]\nShow Method=1\n\n");
  const unsigned long main = orvex.mainWindow();
  ASSERT_TRUE(run("xdotool", {"windowfocus", "--sync", QString::number(main)}));

  // Turning to another program hides the program in the tray.
  Target target;
  ASSERT_TRUE(target.ready());
  ASSERT_TRUE(waitUntil([&] { return orvex.mainWindow() == 0; }, 15000));

  ASSERT_TRUE(run("xdotool", {"keydown", "alt", "click", "3", "keyup", "alt"}));
  EXPECT_TRUE(waitUntil([&] { return orvex.mainWindow() != 0; }, 15000));
}

}  // namespace
}  // namespace orvex::desktop
