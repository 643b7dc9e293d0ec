// Whole hot key presses against the real program on a private X server: the
// hook sees the combination, the program reads the calling field or the
// clipboard, looks the ZIP code up in its data and types or copies the result.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "desktop/desktop_support.h"
#include "desktop_hotkeys/orvex_fixture.h"

// Last: Xlib's macros clash with Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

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

// Claims the tray selection as a desktop panel would, so that the program
// sees a notification area and lives there; nothing is drawn.
class FakeTrayHost {
 public:
  FakeTrayHost() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    const Window root = DefaultRootWindow(display_);
    window_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(display_, selection, window_, CurrentTime);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = root;
    ev.xclient.message_type = XInternAtom(display_, "MANAGER", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = static_cast<long>(selection);
    ev.xclient.data.l[2] = static_cast<long>(window_);
    XSendEvent(display_, root, False, StructureNotifyMask, &ev);
    XSync(display_, False);
    owned_ = XGetSelectionOwner(display_, selection) == window_;
  }
  ~FakeTrayHost() {
    if (display_) XCloseDisplay(display_);
  }
  bool owned() const { return owned_; }

 private:
  Display* display_;
  Window window_ = 0;
  bool owned_ = false;
};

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
  Target target("to ");
  ASSERT_TRUE(target.ready());

  ASSERT_TRUE(Key("ctrl+shift+k"));
  // The entry dialog comes up with the keyboard focus: the user just types.
  ASSERT_TRUE(waitUntil([&] { return visibleWindows("^Zip Entry$").size() == 1; }, 15000));
  ASSERT_TRUE(run("xdotool", {"type", "84101"}));

  EXPECT_TRUE(target.fieldIs(1, "to Salt Lake City", 15000)) << target.field(1).toStdString();
  EXPECT_TRUE(visibleWindows("^Zip Entry$").isEmpty());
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
