// Typing into another program through XTest, end to end: the characters must
// arrive intact whatever the lock keys and the keyboard layout.
#include <gtest/gtest.h>
#include <signal.h>

#include <X11/keysym.h>

#include <functional>
#include <vector>

#include <QApplication>
#include <QThread>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "desktop/desktop_support.h"
#include "desktop/x11_probe.h"
#include "platform/qt/qt_services.h"
#include "platform/x11/x11_focus.h"
#include "platform/x11/xtest_key_sender.h"

namespace orvex::platform {
namespace {

using desktop::Target;
using desktop::run;
using desktop::waitFor;

QString fromLatin1(const std::string& s) { return QString::fromLatin1(s.data(), s.size()); }

class Typing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(keys.available());
    ASSERT_TRUE(target.ready());
    keys.afterKey = [] { QCoreApplication::processEvents(); };
  }
  void TearDown() override {
    // Leave the server as the next test expects it.
    if (keys.capsLockOn()) run("xdotool", {"key", "Caps_Lock"});
  }
  TypeOutcome type(const std::string& text, bool caps = false) {
    return keys.typeKeys(text, caps, target.window());
  }
  XTestKeySender keys;
  Target target;
};

TEST_F(Typing, TextArrivesIntact) {
  EXPECT_EQ(type("Salt Lake City, UT 84101"), TypeOutcome::Typed);
  EXPECT_TRUE(target.fieldIs(1, "Salt Lake City, UT 84101")) << target.field(1).toStdString();
  EXPECT_TRUE(desktop::everyKeyUp());  // Shift and the rest were all released
}

TEST_F(Typing, LockKeysDoNotChangeTheText) {
  struct Case {
    const char* lockKey;
    bool capsFlag;
  };
  for (Case c : {Case{"Caps_Lock", true}, Case{"Num_Lock", false}}) {
    SCOPED_TRACE(c.lockKey);
    Target t;
    ASSERT_TRUE(t.ready());
    ASSERT_TRUE(run("xdotool", {"key", c.lockKey}));
    if (c.capsFlag) {
      ASSERT_TRUE(keys.capsLockOn());
    }
    const std::string text = "Salt Lake City, UT 84101 /*-+ 7";
    EXPECT_EQ(keys.typeKeys(text, c.capsFlag, t.window()), TypeOutcome::Typed);
    EXPECT_TRUE(t.fieldIs(1, fromLatin1(text))) << t.field(1).toStdString();
    // Caps Lock is back on afterwards, as the user had it.
    if (c.capsFlag) {
      EXPECT_TRUE(keys.capsLockOn());
    }
    run("xdotool", {"key", c.lockKey});
  }
}

TEST_F(Typing, CharactersMissingFromTheLayoutArrive) {
  // Latin-1 letters the US layout lacks go through borrowed keycodes; an
  // escaped marker byte (u-umlaut) is a character, not a Right arrow.
  EXPECT_EQ(type("M\xE1laga \xC5" "bo \xA7" "5 \xD8rsted ~Z\x10\xFCrich"), TypeOutcome::Typed);
  EXPECT_TRUE(target.fieldIs(1, QString::fromUtf8("Málaga Åbo §5 Ørsted ~Zürich")))
      << target.field(1).toStdString();
  // The borrowed keycodes are given back and can be borrowed again.
  EXPECT_EQ(type("\xD8"), TypeOutcome::Typed);
  EXPECT_TRUE(target.fieldIs(1, QString::fromUtf8("Málaga Åbo §5 Ørsted ~ZürichØ")))
      << target.field(1).toStdString();
  EXPECT_EQ(desktop::keycodeOf(XK_Ooblique), 0);
}

// A program that takes its keys in late reads the keymap as it is then: the
// spare keycode a character was typed with stays the character's until well
// after typing, and is given back afterwards. The target is held stopped
// across the typing and for a second after it.
TEST_F(Typing, ALateProgramStillFindsTheBorrowedKeys) {
  keys.later = [](int ms, std::function<void()> step) { QTimer::singleShot(ms, std::move(step)); };
  keys.lentKeysHoldMs = 3000;
  const pid_t pid = static_cast<pid_t>(target.pid());
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{pid};
  EXPECT_EQ(type("\xC5" "bo \xD8rsted"), TypeOutcome::Typed);
  QThread::msleep(1000);  // the late program: stopped on purpose, not a wait for a condition
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  EXPECT_TRUE(target.fieldIs(1, QString::fromUtf8("Åbo Ørsted"))) << target.field(1).toStdString();
  EXPECT_TRUE(waitFor([] { return desktop::keycodeOf(XK_Ooblique) == 0; }, 10000)) << "not given back";
}

TEST_F(Typing, GermanLayoutTypesLevelThreeCharacters) {
  ASSERT_TRUE(run("setxkbmap", {"de"}));
  Target t;  // started under the new layout
  ASSERT_TRUE(t.ready());
  TypeOutcome outcome = keys.typeKeys("a@b.de [x] {y} \\ Zz Yy", false, t.window());
  bool arrived = t.fieldIs(1, "a@b.de [x] {y} \\ Zz Yy");
  run("setxkbmap", {"us"});
  EXPECT_EQ(outcome, TypeOutcome::Typed);
  EXPECT_TRUE(arrived) << t.field(1).toStdString();
}

TEST_F(Typing, CharactersOfASecondGroupAreTypedAndTheGroupRestored) {
  // With "us,de" the umlauts live in the second group only; y and z trade
  // places there, so a "y" after them shows whether the first group is back.
  ASSERT_TRUE(run("setxkbmap", {"-layout", "us,de"}));
  Target t;
  ASSERT_TRUE(t.ready());
  TypeOutcome outcome = keys.typeKeys("K\xF6ln \xC4rger y\xDF z", false, t.window());
  bool arrived = t.fieldIs(1, QString::fromUtf8("Köln Ärger yß z"));
  run("setxkbmap", {"us"});
  EXPECT_EQ(outcome, TypeOutcome::Typed);
  EXPECT_TRUE(arrived) << t.field(1).toStdString();
}

TEST_F(Typing, KeyMarkersAndControlCharacters) {
  // Tab moves to the second field, Shift+Tab back; arrows and Delete edit.
  std::string keysText = "abc";
  keysText += char(KeyMarkerLeft);
  keysText += char(KeyMarkerLeft);
  keysText += "X";
  keysText += char(KeyMarkerDelete);
  keysText += char(KeyMarkerRight);
  keysText += "\t2nd";
  keysText += char(KeyMarkerBackTab);
  keysText += char(KeyMarkerReturn);
  // The program gets its say around each key that may run a command (not
  // Delete, not the characters, not the last key), for the calling window.
  std::string around;
  keys.beforeCommandKey = [&](WindowId w) { around += w == target.window() ? "(" : "(wrong window"; };
  keys.afterCommandKey = [&](WindowId w) { around += w == target.window() ? ")" : "wrong window)"; };
  EXPECT_EQ(type(keysText), TypeOutcome::Typed);
  EXPECT_EQ(around, "()()()()()");
  keys.beforeCommandKey = keys.afterCommandKey = nullptr;
  EXPECT_TRUE(target.fieldIs(1, "aXc"));
  EXPECT_TRUE(target.fieldIs(2, "2nd"));
  EXPECT_TRUE(waitFor([&] { return target.returns() == 1; }));
  // Backspace is typed as the key (Shift+Tab selected the whole field).
  EXPECT_EQ(keys.typeKeys("\b", false, 0), TypeOutcome::Typed);
  EXPECT_TRUE(target.fieldIs(1, ""));
}

TEST_F(Typing, StopsWhenTheFocusMoves) {
  QWidget other;
  other.resize(100, 50);
  other.show();
  X11Focus focus;
  ASSERT_TRUE(waitFor([&] { return other.isVisible(); }));
  int keysSent = 0;
  keys.afterKey = [&] {
    if (++keysSent == 3) {
      focus.forceForeground(other.winId(), true);
      waitFor([&] { return focus.focusedWindow() == other.winId(); });
    }
  };
  EXPECT_EQ(type("84101 Salt Lake City"), TypeOutcome::FocusMoved);
  EXPECT_TRUE(target.fieldIs(1, "841"));
  EXPECT_EQ(keysSent, 3);
}

// The user holds a key while typing runs (pressed after the third key sent):
// no key may go out while it is down, or a held Ctrl or Shift would turn the
// characters into shortcuts or capitals. Typing goes on where it stopped once
// the key is up.
TEST_F(Typing, WaitsForKeysTheUserHoldsAndGoesOnWhereItStopped) {
  struct Case {
    const char* key;
    bool capsLock;
  };
  for (Case c : {Case{"shift", false}, Case{"ctrl", false}, Case{"alt", false}, Case{"shift", true}}) {
    SCOPED_TRACE(std::string(c.key) + (c.capsLock ? " with Caps Lock" : ""));
    ASSERT_TRUE(target.clear());
    if (c.capsLock) {
      ASSERT_TRUE(run("xdotool", {"key", "Caps_Lock"}));
    }
    int keysSent = 0, waits = 0;
    bool held = false;
    keys.afterKey = [&] {
      if (++keysSent == 3) held = run("xdotool", {"keydown", c.key});
    };
    keys.wait = [&](int) {
      // The user lets go after a while; until then typing only waits.
      if (++waits == 20) run("xdotool", {"keyup", c.key});
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    const std::string text = "94105 San Francisco, CA 94105";
    EXPECT_EQ(type(text), TypeOutcome::Typed);
    EXPECT_TRUE(held);
    EXPECT_GE(waits, 20);
    EXPECT_TRUE(target.fieldIs(1, fromLatin1(text))) << target.field(1).toStdString();
    EXPECT_TRUE(desktop::everyKeyUp());
    EXPECT_EQ(keys.capsLockOn(), c.capsLock);
    if (keys.capsLockOn()) run("xdotool", {"key", "Caps_Lock"});
  }
}

TEST_F(Typing, GivesUpWhenKeysStayHeldAndLeavesTheKeyboardAsTheUserHasIt) {
  keys.keysHeldTimeoutMs = 300;
  ASSERT_TRUE(run("xdotool", {"key", "Caps_Lock"}));
  // Held from the start: nothing is typed.
  ASSERT_TRUE(run("xdotool", {"keydown", "ctrl"}));
  EXPECT_EQ(type("84101"), TypeOutcome::KeysHeld);
  ASSERT_TRUE(run("xdotool", {"keyup", "ctrl"}));
  // Held from the third key on: the first three arrive, then it stops.
  int keysSent = 0;
  keys.afterKey = [&] {
    if (++keysSent == 3) run("xdotool", {"keydown", "ctrl"});
  };
  EXPECT_EQ(type("84101 Salt Lake City"), TypeOutcome::KeysHeld);
  ASSERT_TRUE(run("xdotool", {"keyup", "ctrl"}));
  EXPECT_TRUE(target.fieldIs(1, "841"));
  EXPECT_TRUE(desktop::everyKeyUp());
  EXPECT_TRUE(keys.capsLockOn());  // turned off for the typing, and back on
}

TEST(FocusControl, GivesTheFocusBack) {
  Target target;
  ASSERT_TRUE(target.ready());
  X11Focus focus;
  EXPECT_EQ(focus.focusedWindow(), target.window());
  EXPECT_EQ(focus.processOf(target.window()), target.pid());
  QWidget mine;
  mine.show();
  ASSERT_TRUE(focus.forceForeground(mine.winId(), true));
  ASSERT_TRUE(waitFor([&] { return focus.focusedWindow() == mine.winId(); }));
  ASSERT_TRUE(focus.forceForeground(target.window(), true));
  EXPECT_TRUE(waitFor([&] { return focus.focusedWindow() == target.window(); }));
  EXPECT_FALSE(focus.forceForeground(0x7ffffff, true));  // no such window
}

TEST(FocusControl, AnOwnerlessBoxGivesTheFocusBackToTheProgram) {
  Target target;
  ASSERT_TRUE(target.ready());
  X11Focus focus;
  QtMessageBoxes boxes;
  boxes.setFocusControl(&focus);
  WindowId focusWhileOpen = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (focus.focusedWindow() != box->winId()) return;  // wait until it has the focus
      focusWhileOpen = box->winId();
      closer.stop();
      box->accept();
    }
  });
  closer.start(10);
  boxes.show("No valid entries found for zip code 99999.", "Orvex 2000 Notice", BoxButtons::Ok,
             BoxOwner::None);
  EXPECT_NE(focusWhileOpen, 0u);
  EXPECT_TRUE(waitFor([&] { return focus.focusedWindow() == target.window(); }));
}

}  // namespace
}  // namespace orvex::platform
