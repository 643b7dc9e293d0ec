// Whole hot key presses on a Wayland desktop (headless sway, run_wayland.sh):
// wtype presses a key that the compositor's config binds to
// `orvex --hotkey N`; the running program reads the calling field over the
// accessibility bus or the clipboard through the compositor, looks the ZIP
// code up and types through its virtual keyboard or copies. The target is a
// Wayland-native Qt program; contents are compared exactly.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <memory>
#include <random>

#include "desktop/desktop_support.h"
#include "wayland/wayland_fixture.h"

namespace orvex::wayland {
namespace {

using desktop::Target;

constexpr int CtrlShiftA = 0, CtrlShiftK = 10, CtrlShiftZ = 25;

class HotKeysOnWayland : public ::testing::Test {
 protected:
  // The command a bound key starts may still be on its way when a test ends
  // (a loaded machine starts it late): its call is for this test's program,
  // and would press a key in the next test's.
  void TearDown() override {
    waitUntil([] { return !desktop::output("pgrep", {"-f", "orvex --hotkey"}).has_value(); }, 15000);
  }
  void Start(const QByteArray& ini) { ASSERT_TRUE(orvex.start(ini)); }
  // A target with the keyboard focus.
  static bool Focused(Target& t) {
    return t.ready() && waitUntil([] { return SwayWindow("Orvex typing target", true); }, 15000);
  }
  WaylandOrvex orvex;
};

// What a key sequence types into the two fields, starting in the first field
// holding "84101 ": the ZIP code read from it, then the format's keys.
struct TypingCase {
  const char* name;
  const char* format;  // Latin-1, as ORVEX.INI holds it
  const char* field1;  // expected, UTF-8
  const char* field2;
};

const TypingCase TypingCases[] = {
    {"city, state, tab, zip", "[CITY], [STATE]<TAB>[ZIP]", "84101 Salt Lake City, UT", "84101"},
    // The first key after the keymap is uploaded is the "8": nothing lost.
    {"literal with umlaut", "<TAB>[ZIP] Z\xFCrich", "84101 ", "84101 Zürich"},
    // None of these is on the compositor's (US) layout.
    {"characters absent from the layout", "\xBD \xA7 \xE7\xC9\xDF\xFF", "84101 ½ § çÉßÿ", ""},
    {"editing keys and back tab",
     "[ZIP]<LEFT ARROW><LEFT ARROW><DEL CHAR><BACKSPACE>x<RIGHT ARROW>y<TAB>z<BACKTAB><RIGHT ARROW>w",
     "84101 84x1yw", "z"},
};

TEST_F(HotKeysOnWayland, FromCallingFieldIntoCallingField) {
  QByteArray ini;
  for (int i = 0; i < static_cast<int>(std::size(TypingCases)); ++i)
    ini += HotKeySection(CtrlShiftZ - i, 1, 1, TypingCases[i].format);
  Start(ini);
  for (int i = 0; i < static_cast<int>(std::size(TypingCases)); ++i) {
    const TypingCase& c = TypingCases[i];
    SCOPED_TRACE(c.name);
    Target target("84101 ");
    ASSERT_TRUE(Focused(target));
    if (i == 0) {
      ASSERT_TRUE(Keys({"ctrl", "shift"}, "z"));
    } else {
      // Slots 24, 23, ... have no binding in the compositor: the command is
      // what a binding would run.
      QString err;
      ASSERT_EQ(orvex.command({"--hotkey", QString::number(CtrlShiftZ - i)}, &err), 0) << err.toStdString();
    }
    // A field the typing never changed reports nothing: it still holds its text.
    auto shown = [&](int n) {
      return n == 1 && target.field(1).isEmpty() ? QStringLiteral("84101 ") : target.field(n);
    };
    const QString one = QString::fromUtf8(c.field1), two = QString::fromUtf8(c.field2);
    EXPECT_TRUE(waitUntil([&] { return shown(1) == one && shown(2) == two; }, 15000))
        << shown(1).toStdString() << " | " << shown(2).toStdString();
  }
}

TEST_F(HotKeysOnWayland, CapsLockOnInTheCallingProgramDoesNotTurnTheCase) {
  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]<TAB>[ZIP]"));
  Target target("84101 ");
  ASSERT_TRUE(Focused(target));
  // The calling program reads letters with Caps Lock from here on...
  ASSERT_TRUE(Keys({"capslock"}, "x"));
  ASSERT_TRUE(target.fieldIs(1, "84101 X", 15000)) << target.field(1).toStdString();
  // ...until a keyboard that says otherwise types: ours must.
  QString err;
  ASSERT_EQ(orvex.command({"--hotkey", "25"}, &err), 0) << err.toStdString();
  EXPECT_TRUE(target.fieldIs(2, "84101", 15000)) << target.field(2).toStdString();
  EXPECT_EQ(target.field(1), "84101 XSalt Lake City, UT");
}

// A reload, the step after adding a binding, gives every keyboard of the
// seat the configured layout again, the program's virtual keyboard too: the
// press after it must type the same text as the press before it, not the
// layout's characters on the keys of the program's own keymap.
TEST_F(HotKeysOnWayland, APressAfterTheCompositorReloadsTypesTheSameText) {
  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]<TAB>[ZIP]"));
  for (const bool reloaded : {false, true}) {
    SCOPED_TRACE(reloaded ? "after swaymsg reload" : "before");
    if (reloaded) {
      ASSERT_TRUE(desktop::output("swaymsg", {"reload"}).has_value());
    }
    Target target("84101 ");
    ASSERT_TRUE(Focused(target));
    ASSERT_TRUE(Keys({"ctrl", "shift"}, "z"));
    EXPECT_TRUE(target.fieldIs(2, "84101", 15000)) << target.field(1).toStdString() << " | "
                                                    << target.field(2).toStdString();
    EXPECT_EQ(target.field(1).toStdString(), "84101 Salt Lake City, UT");
  }
}

// The compositor announces a bound key at once, while the toolkit learns that
// our window lost the keyboard only a round trip later. A program busy (here:
// stopped) while the user turns from its window to another and presses the
// hot key must still read and type into the other window, not take the
// press for one made in its own.
TEST_F(HotKeysOnWayland, APressRightAfterTurningFromOurWindowGoesToTheNewWindow) {
  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]<TAB>[ZIP]"));
  ASSERT_TRUE(waitUntil([] { return SwayWindow("Orvex 2000", true); }, 15000));
  ASSERT_EQ(::kill(static_cast<pid_t>(orvex.pid()), SIGSTOP), 0);
  Target target("84101 ");
  const bool focused = Focused(target);
  const bool pressed = focused && Keys({"ctrl", "shift"}, "z");
  ::kill(static_cast<pid_t>(orvex.pid()), SIGCONT);
  ASSERT_TRUE(focused);
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(target.fieldIs(2, "84101", 15000)) << target.field(1).toStdString() << " | "
                                                  << target.field(2).toStdString();
  EXPECT_EQ(target.field(1).toStdString(), "84101 Salt Lake City, UT");
}

// A Wayland program cannot see which keys the user still holds, so it cannot
// wait for them. It need not: the compositor gives the calling program the
// modifiers of the keyboard that types, ours, not those the user holds down
// on another (here another virtual keyboard holds Ctrl+Shift throughout).
TEST_F(HotKeysOnWayland, ModifiersStillHeldDoNotMixIntoTheTypedText) {
  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]<TAB>[ZIP]"));
  Target target("84101 ");
  ASSERT_TRUE(Focused(target));
  QProcess held;
  held.start("wtype", {"-M", "ctrl", "-M", "shift", "-P", "z", "-p", "z", "-s", "3000", "-m", "shift", "-m", "ctrl"});
  ASSERT_TRUE(held.waitForStarted(5000));
  // Typed while the modifiers are down: the whole text, in its fields.
  EXPECT_TRUE(target.fieldIs(2, "84101", 15000)) << target.field(2).toStdString();
  EXPECT_EQ(held.state(), QProcess::Running) << "the keys were let go before the text was typed";
  EXPECT_EQ(target.field(1), "84101 Salt Lake City, UT");
  ASSERT_TRUE(held.waitForFinished(10000));
}

// sway announces each binding it runs; one of `orvex --hotkey N` is typed
// from that announcement, without waiting for the process it starts, and
// the call that process makes later is the same press, not a second one.
TEST_F(HotKeysOnWayland, ABoundKeyIsTypedFromTheCompositorsAnnouncementAndOnlyOnce) {
  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]") + HotKeySection(CtrlShiftZ - 1, 1, 1, "-[ZIP]."));
  // This "orvex" holds its call back until the test lets it go, and says
  // when the call has been answered.
  const QString late = orvex.path("late"), go = orvex.path("go"), answered = orvex.path("answered");
  ASSERT_TRUE(QDir().mkpath(late));
  QFile script(late + "/orvex");
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.01; done\n'%2' \"$@\"\ntouch '%3'\n")
                   .arg(go, QStringLiteral(ORVEX_EXE), answered)
                   .toUtf8());
  script.close();
  ASSERT_TRUE(script.setPermissions(script.permissions() | QFile::ExeOwner));
  ASSERT_TRUE(desktop::output("swaymsg", {"bindsym Ctrl+Shift+q exec " + late + "/orvex --hotkey 25"}).has_value());

  Target target("84101 ");
  ASSERT_TRUE(Focused(target));
  ASSERT_TRUE(Keys({"ctrl", "shift"}, "q"));
  // Typed while the command is held back.
  EXPECT_TRUE(target.fieldIs(1, "84101 Salt Lake City, UT", 15000)) << target.field(1).toStdString();
  QFile(go).open(QIODevice::WriteOnly);
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(answered); }, 15000)) << "the bound command never called";
  // A press by the command alone comes after anything that call set off.
  QString err;
  ASSERT_EQ(orvex.command({"--hotkey", QString::number(CtrlShiftZ - 1)}, &err), 0) << err.toStdString();
  EXPECT_TRUE(target.fieldIs(1, "84101 Salt Lake City, UT-84101.", 15000)) << target.field(1).toStdString();
}

TEST_F(HotKeysOnWayland, FromClipboardIntoClipboardWhileAnotherProgramHasTheFocus) {
  Start(HotKeySection(CtrlShiftA, 2, 2, "[CITY], [STATE] [ZIP]"));
  Target target;
  ASSERT_TRUE(Focused(target));
  // A Wayland program may set the clipboard only in answer to input, as a
  // user's copy is: a key it ignores first.
  ASSERT_TRUE(Keys({}, "End"));
  ASSERT_TRUE(target.copy("84101"));
  ASSERT_TRUE(waitUntil([&] { return target.clipboard() == QString("84101"); }));

  ASSERT_TRUE(Keys({"ctrl", "shift"}, "a"));

  EXPECT_TRUE(waitUntil([&] { return target.clipboard() == QString("Salt Lake City, UT 84101"); }, 15000))
      << target.clipboard().value_or("(no answer)").toStdString();
  EXPECT_EQ(target.field(1), "");  // nothing typed: the keys were the compositor's
  EXPECT_TRUE(SwayWindow("Orvex typing target", true));
}

TEST_F(HotKeysOnWayland, NothingReadableHasTheFocusGivesTheNoticeAndTypesNothing) {
  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]<TAB>[ZIP]"));
  // First an accessible program takes the focus and leaves it again: what it
  // announced must not stand in for the program that has the focus now.
  {
    Target first("84101 ");
    ASSERT_TRUE(Focused(first));
  }
  qputenv("ORVEX_TARGET_HIDDEN", "1");
  Target target("84101 ");
  qunsetenv("ORVEX_TARGET_HIDDEN");
  ASSERT_TRUE(Focused(target));

  ASSERT_TRUE(Keys({"ctrl", "shift"}, "z"));

  EXPECT_TRUE(waitUntil([] { return SwayWindow("Orvex 2000 Error"); }, 15000));
  EXPECT_EQ(target.field(1), "");  // no change reported: nothing typed
  EXPECT_EQ(target.field(2), "");
}

// A box of the program's closed as the user would: focused, then Return.
bool CloseBox(const QString& title) {
  return desktop::output("swaymsg", {QStringLiteral("[title=\"^%1$\"] focus").arg(title)}).has_value() &&
         Keys({}, "Return") && waitUntil([&] { return !SwayWindow(title); }, 15000);
}

// A terminal (xterm, on sway's Xwayland) is off the accessibility bus and its
// toolkit is unknown: no key is pressed there to read it (Shift+Home would
// reach the shell as an escape sequence), the notice says the field could
// not be read, and the line at the prompt stays exactly as typed.
TEST_F(HotKeysOnWayland, ATerminalIsNotReadAndGetsNoKeys) {
  if (!desktop::output("which", {"xterm"})) GTEST_SKIP() << "xterm is needed (scripts/deps.sh --tests installs it)";
  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]"));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString line = dir.filePath("line"), script = dir.filePath("shell");
  // The shell names its X display, then reads lines until one is "go" (a
  // terminal may drop the first key typed into it), and only then shows the
  // prompt.
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("printf '%s' \"$DISPLAY\" > \"$1.display.new\"; mv \"$1.display.new\" \"$1.display\"\n"
            "while IFS= read -r w && [ \"$w\" != go ]; do :; done\n"
            "printf 'zip> '\n: > \"$1.ready\"\nIFS= read -r l\nprintf '%s' \"$l\" > \"$1\"\n");
  }
  // Started by sway, so that it finds sway's Xwayland.
  ASSERT_TRUE(desktop::output("swaymsg", {"exec", "xterm -T orvex-terminal -e sh " + script + " " + line}));
  struct End {
    ~End() { desktop::output("swaymsg", {"[title=\"^orvex-terminal$\"] kill"}); }
  } end;
  ASSERT_TRUE(waitUntil([] { return SwayWindow("orvex-terminal", true); }, 30000)) << "no xterm with the focus";
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(line + ".display"); }, 15000));
  QFile displayFile(line + ".display");
  ASSERT_TRUE(displayFile.open(QIODevice::ReadOnly));
  const QString display = QString::fromUtf8(displayFile.readAll());
  // The test's own keys go in on the X side: wtype gives every call a keymap
  // of its own, and Xwayland read keys sent right after a new one with the
  // keymap before it.
  const auto xKeys = [&](const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start("xdotool", args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  };
  for (int i = 0; i < 10 && !QFile::exists(line + ".ready"); ++i) {
    ASSERT_TRUE(xKeys({"type", "go"}) && xKeys({"key", "Return"}));
    waitUntil([&] { return QFile::exists(line + ".ready"); }, 3000);
  }
  ASSERT_TRUE(QFile::exists(line + ".ready")) << "the terminal took none of the test's keys";
  ASSERT_TRUE(xKeys({"type", "84101"}));

  // No key from here on but the X side's: the press is the command the
  // binding runs, and the box is closed by the compositor. A wtype call would
  // give the seat a keymap of its own, which Xwayland can take up while
  // xdotool types (a Return sent as the keymap's first key arrived as Escape).
  QString err;
  ASSERT_EQ(orvex.command({"--hotkey", QString::number(CtrlShiftZ)}, &err), 0) << err.toStdString();
  ASSERT_TRUE(waitUntil([] { return SwayWindow("Orvex 2000 Error"); }, 15000));
  ASSERT_TRUE(desktop::output("swaymsg", {"[title=\"^Orvex 2000 Error$\"] kill"}));
  ASSERT_TRUE(waitUntil([] { return !SwayWindow("Orvex 2000 Error"); }, 15000));

  // The line the shell reads once the user presses Return. Xwayland gives
  // its window the X focus a moment after sway gives it the keyboard, and a
  // key sent before that is lost: Return is pressed until the shell has it.
  ASSERT_TRUE(desktop::output("swaymsg", {"[title=\"^orvex-terminal$\"] focus"}));
  ASSERT_TRUE(waitUntil([] { return SwayWindow("orvex-terminal", true); }, 15000));
  QFile file(line);
  for (int i = 0; i < 10 && !file.exists(); ++i) {
    ASSERT_TRUE(xKeys({"key", "Return"}));
    waitUntil([&] { return file.exists(); }, 3000);
  }
  ASSERT_TRUE(file.exists()) << "the shell read no line";
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "84101");
}

TEST_F(HotKeysOnWayland, TriggerCommandAnswersForTheRunningProgramOnly) {
  QString err;
  EXPECT_EQ(orvex.command({"--hotkey", "25"}, &err), 1);
  EXPECT_TRUE(err.contains("Orvex 2000 is not running.")) << err.toStdString();

  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY]"));
  EXPECT_EQ(orvex.command({"--hotkey", "3"}, &err), 1);  // defined, but not in use
  EXPECT_TRUE(err.contains("Hot key 3 is not in use")) << err.toStdString();
  EXPECT_TRUE(waitUntil([] { return SwayWindow("Orvex 2000 Notice"); }, 15000));
  ASSERT_TRUE(CloseBox("Orvex 2000 Notice"));
  EXPECT_EQ(orvex.command({"--hotkey", "82"}, &err), 1);
  EXPECT_TRUE(err.contains("numbered 0 to 81")) << err.toStdString();
  for (const QStringList& args : {QStringList{"--show"}, QStringList{}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    Target target;
    ASSERT_TRUE(Focused(target));
    // --show, and a second start, call the running window up; the second
    // start ends without its box.
    EXPECT_EQ(orvex.command(args, &err), 0) << err.toStdString();
    EXPECT_TRUE(waitUntil([] { return SwayWindow("Orvex 2000", true); }, 15000));
    EXPECT_TRUE(orvex.running());
  }
}

// A key the compositor binds to a hot key that is not in use (Ctrl+Shift+A,
// hot key 0, here): the refusal goes to the binding's error output, which
// nobody sees, so the program says it in a box of its own.
TEST_F(HotKeysOnWayland, ABoundKeyForAHotKeyNotInUseGivesANotice) {
  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY]"));
  Target target("84101 ");
  ASSERT_TRUE(Focused(target));

  ASSERT_TRUE(Keys({"ctrl", "shift"}, "a"));

  EXPECT_TRUE(waitUntil([] { return SwayWindow("Orvex 2000 Notice"); }, 15000));
  EXPECT_TRUE(CloseBox("Orvex 2000 Notice"));
  EXPECT_EQ(target.field(1), "");  // nothing typed
}

// A box of a press left open must not make the hot keys seem dead: the next
// press closes it and runs, made from the calling program the user went
// back to or from the box itself.
TEST_F(HotKeysOnWayland, APressClosesTheBoxTheLastPressLeftOpenAndRuns) {
  Start(HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]"));
  Target target;
  ASSERT_TRUE(Focused(target));
  for (const bool fromTheBox : {false, true}) {
    SCOPED_TRACE(fromTheBox ? "pressed in the box" : "pressed in the calling program");
    ASSERT_TRUE(target.set("no zip here "));
    ASSERT_TRUE(Focused(target));
    ASSERT_TRUE(Keys({"ctrl", "shift"}, "z"));
    ASSERT_TRUE(waitUntil([] { return SwayWindow("Orvex 2000 Error", true); }, 15000));
    ASSERT_TRUE(target.set("Ship to 84101 "));
    if (!fromTheBox) {
      desktop::output("swaymsg", {"[title=\"^Orvex typing target$\"] focus"});
      ASSERT_TRUE(Focused(target));
    }

    ASSERT_TRUE(Keys({"ctrl", "shift"}, "z"));

    EXPECT_TRUE(target.fieldIs(1, "Ship to 84101 Salt Lake City, UT", 15000)) << target.field(1).toStdString();
    EXPECT_TRUE(waitUntil([] { return !SwayWindow("Orvex 2000 Error"); }, 15000));
    while (SwayWindow("Orvex 2000 Error") && CloseBox("Orvex 2000 Error")) {
    }
  }
}

// The five digits of 84101 as a person types them: each held 80-120 ms,
// 30-70 ms between them.
bool TypeDigitsHeld(unsigned seed) {
  std::minstd_rand rng(seed);
  QStringList args;
  for (const char* digit : {"8", "4", "1", "0", "1"})
    args << "-s" << QString::number(30 + rng() % 40) << "-P" << digit << "-s" << QString::number(80 + rng() % 41)
         << "-p" << digit;
  return desktop::output("wtype", args).has_value();
}

// Twenty presses of the Key It In hot key in each show method (tray mode
// without a tray here): every press types the whole expansion into the
// calling program, which keeps the keyboard afterwards.
TEST_F(HotKeysOnWayland, KeyedInZipArrivesWholeInEveryShowMethod) {
  constexpr int Rounds = 20;
  for (int method : {3, 2, 1}) {
    SCOPED_TRACE("Show Method " + std::to_string(method));
    WaylandOrvex program;
    const QByteArray ini = QStringLiteral("[Preferences]\nShow Method=%1\n\n").arg(method).toLatin1() +
                           HotKeySection(CtrlShiftK, 3, 1, "[CITY], [STATE]<TAB>[ZIP]");
    ASSERT_TRUE(program.start(ini, [] {
      if (SwayWindow("Orvex 2000 Notice")) CloseBox("Orvex 2000 Notice");
      return SwayWindow("Orvex 2000");
    }));
    Target target;
    ASSERT_TRUE(Focused(target));
    int whole = 0;
    for (int round = 0; round < Rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_TRUE(target.clear());
      ASSERT_TRUE(target.set("to "));
      ASSERT_TRUE(waitUntil([] { return SwayWindow("Orvex typing target", true); }, 15000));
      ASSERT_TRUE(Keys({"ctrl", "shift"}, "k"));
      ASSERT_TRUE(waitUntil([] { return SwayWindow("Zip Entry", true); }, 15000));
      ASSERT_TRUE(TypeDigitsHeld(static_cast<unsigned>(method * 100 + round)));
      const bool typed = target.fieldIs(2, "84101", 15000) && target.field(1) == "to Salt Lake City, UT";
      EXPECT_TRUE(typed) << target.field(1).toStdString() << " | " << target.field(2).toStdString();
      // The calling program keeps the keyboard: a key pressed now lands there.
      ASSERT_TRUE(Keys({}, "x"));
      const bool kept = target.fieldIs(2, "84101x", 15000);
      EXPECT_TRUE(kept) << target.field(2).toStdString();
      EXPECT_FALSE(SwayWindow("Orvex 2000 Notice"));
      if (typed && kept) ++whole;
      while (SwayWindow("Orvex 2000 Notice") && CloseBox("Orvex 2000 Notice")) {
      }
    }
    std::printf("Show Method %d: %d of %d keyed-in presses typed whole, the focus kept\n", method, whole, Rounds);
  }
}

// Tray mode where the compositor has no tray: a press while the start-up
// notice is open is answered from the data; afterwards the window lives
// as an ordinary one, and `orvex --show` and a second start call it up.
TEST_F(HotKeysOnWayland, TrayModeWithoutATray) {
  std::unique_ptr<Target> target;
  ASSERT_TRUE(orvex.start("[Preferences]\nShow Method=1\n\n" + HotKeySection(CtrlShiftZ, 1, 1, "[CITY], [STATE]"),
                          [&] {
                            if (!target && SwayWindow("Orvex 2000 Notice")) {
                              // The user turns to another program and presses the hot key there.
                              target = std::make_unique<Target>("Ship to 84101 ");
                              EXPECT_TRUE(Focused(*target));
                              Keys({"ctrl", "shift"}, "z");
                              EXPECT_TRUE(target->fieldIs(1, "Ship to 84101 Salt Lake City, UT", 15000))
                                  << target->field(1).toStdString();
                              EXPECT_FALSE(SwayWindow("Orvex 2000 Error"));
                              CloseBox("Orvex 2000 Notice");
                            }
                            return SwayWindow("Orvex 2000");
                          }));
  ASSERT_TRUE(target);
  for (const QStringList& args : {QStringList{"--show"}, QStringList{}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    desktop::output("swaymsg", {"[title=\"^Orvex typing target$\"] focus"});
    ASSERT_TRUE(waitUntil([] { return SwayWindow("Orvex typing target", true); }, 15000));
    QString err;
    EXPECT_EQ(orvex.command(args, &err), 0) << err.toStdString();
    EXPECT_TRUE(waitUntil([] { return SwayWindow("Orvex 2000", true); }, 15000));
  }
}

}  // namespace
}  // namespace orvex::wayland

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
