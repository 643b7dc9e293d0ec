// The hook library on a real X server: grabs, the wait for the keys to be let
// go, Caps Lock in the message, the call-up click, and a combination that
// another program holds.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include "desktop/desktop_support.h"
#include "desktop/x11_probe.h"
#include "hook/orvhook.h"
#include "paste/hotkey_table.h"
#include "platform/x11/x11_hooks.h"
#include "platform/test/recording_platform.h"
#include "platform/x11/xtest_key_sender.h"

#include <X11/keysym.h>

namespace orvex::platform {
namespace {

using desktop::Target;
using desktop::run;
using desktop::waitFor;

struct Listener : HookListener {
  struct Message {
    std::uint32_t wParam;
    WindowId focused;
  };
  void showProgramMessage() override { ++showProgram; }
  void hotKeyMessage(std::uint32_t wParam, WindowId focused) override {
    hotKeys.push_back({wParam, focused});
  }
  int showProgram = 0;
  std::vector<Message> hotKeys;
};

constexpr int CtrlShiftA = 0, CtrlShiftZ = 25, CtrlAltB = 27, KeypadPlus = 81;

class Hooks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hooks.attached());
    ASSERT_TRUE(target.ready());
  }
  void TearDown() override {
    hooks.termKey();
    hooks.termMouse();
    if (XTestKeySender().capsLockOn()) run("xdotool", {"key", "Caps_Lock"});
  }
  void use(std::initializer_list<int> slotList) {
    std::array<std::uint8_t, HookSlotCount> inUse{};
    for (int s : slotList) inUse[s] = 1;
    hooks.setKeys(inUse);
  }
  test::RecordingMessageBoxes boxes;
  X11HookLibrary hooks{boxes, HookKeysOfSlots()};
  Listener listener;
  Target target;
};

TEST_F(Hooks, HotKeyIsDeliveredOnlyAfterEveryKeyIsUp) {
  use({CtrlShiftZ});
  ASSERT_EQ(hooks.initKey(&listener), 1);
  ASSERT_TRUE(run("xdotool", {"keydown", "ctrl+shift+z"}));
  // The press is seen and held back while the keys are down.
  ASSERT_TRUE(waitFor([] { return OrvHookPoll() >= 0; }));
  EXPECT_TRUE(listener.hotKeys.empty());
  ASSERT_TRUE(run("xdotool", {"keyup", "z"}));
  EXPECT_FALSE(waitFor([&] { return !listener.hotKeys.empty(); }, 200));
  ASSERT_TRUE(run("xdotool", {"keyup", "shift+ctrl"}));
  ASSERT_TRUE(waitFor([&] { return listener.hotKeys.size() == 1; }));
  EXPECT_EQ(listener.hotKeys[0].wParam, std::uint32_t(CtrlShiftZ));
  EXPECT_EQ(listener.hotKeys[0].focused, target.window());
  // The stroke went to us, not to the program.
  EXPECT_EQ(target.field(1), "");
}

TEST_F(Hooks, KeysHeldTooLongDropThePress) {
  use({CtrlShiftZ});
  ASSERT_EQ(hooks.initKey(&listener), 1);
  OrvHookSetReleaseTimeout(100);
  ASSERT_TRUE(run("xdotool", {"keydown", "ctrl+shift+z"}));
  ASSERT_TRUE(waitFor([] { return OrvHookPoll() >= 0; }));
  // Still held when the time is up: the press is given up.
  ASSERT_TRUE(waitFor([] { return OrvHookPoll() < 0; }));
  ASSERT_TRUE(run("xdotool", {"keyup", "z", "shift", "ctrl"}));
  OrvHookSetReleaseTimeout(3000);
  ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+z"}));
  ASSERT_TRUE(waitFor([&] { return !listener.hotKeys.empty(); }));
  EXPECT_EQ(listener.hotKeys.size(), 1u);  // only the second press
}

TEST_F(Hooks, DiscardedPressesAreNeverDelivered) {
  // While a hot key is handled, presses are lost: one whose keys are still
  // down, and one already on its way to the listener.
  use({CtrlShiftA, CtrlShiftZ});
  ASSERT_EQ(hooks.initKey(&listener), 1);
  ASSERT_TRUE(run("xdotool", {"keydown", "ctrl+shift+z"}));
  ASSERT_TRUE(waitFor([] { return OrvHookPoll() >= 0; }));
  hooks.discardPresses();
  ASSERT_TRUE(run("xdotool", {"keyup", "z", "shift", "ctrl"}));

  ASSERT_TRUE(run("xdotool", {"keydown", "ctrl+shift+z"}));
  ASSERT_TRUE(waitFor([] { return OrvHookPoll() >= 0; }));
  ASSERT_TRUE(run("xdotool", {"keyup", "z", "shift", "ctrl"}));
  ASSERT_EQ(OrvHookPoll(), -1);  // the keys are up: the message is sent
  hooks.discardPresses();

  // Messages keep their order: once this one is in, the others would be too.
  ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+a"}));
  ASSERT_TRUE(waitFor([&] { return !listener.hotKeys.empty(); }));
  ASSERT_EQ(listener.hotKeys.size(), 1u);
  EXPECT_EQ(listener.hotKeys[0].wParam, std::uint32_t(CtrlShiftA));
}

TEST_F(Hooks, OnlySlotsInUseFireAndCapsLockIsReported) {
  use({CtrlShiftZ, KeypadPlus});
  ASSERT_EQ(hooks.initKey(&listener), 1);
  ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+a"}));  // not in use: reaches the program
  ASSERT_TRUE(run("xdotool", {"key", "Caps_Lock"}));
  ASSERT_TRUE(run("xdotool", {"key", "Num_Lock"}));
  ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+z"}));
  ASSERT_TRUE(waitFor([&] { return listener.hotKeys.size() == 1; }));
  EXPECT_EQ(listener.hotKeys[0].wParam, CtrlShiftZ + HotKeyCapsLockBit);
  ASSERT_TRUE(run("xdotool", {"key", "KP_Add"}));
  ASSERT_TRUE(waitFor([&] { return listener.hotKeys.size() == 2; }));
  EXPECT_EQ(listener.hotKeys[1].wParam, KeypadPlus + HotKeyCapsLockBit);
  run("xdotool", {"key", "Num_Lock"});
  // Ctrl+Shift+A, not in use, never made a message.
  for (const auto& m : listener.hotKeys) EXPECT_NE(m.wParam & 0x7fff, std::uint32_t(CtrlShiftA));
}

TEST_F(Hooks, InUseFlagsOutliveReinstallingAndRemovedHookIsSilent) {
  use({CtrlShiftZ});
  ASSERT_EQ(hooks.initKey(&listener), 1);
  hooks.termKey();
  Listener second;
  ASSERT_EQ(hooks.initKey(&second), 1);  // a new window replaces the old one
  ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+z"}));
  ASSERT_TRUE(waitFor([&] { return second.hotKeys.size() == 1; }));
  EXPECT_TRUE(listener.hotKeys.empty());
  hooks.termKey();
  ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+z"}));
  // Without the hook the keys reach the program: Ctrl+Shift+Z is a no-op there,
  // so type a marker after it and wait for that instead of a fixed time.
  ASSERT_TRUE(run("xdotool", {"type", "q"}));
  ASSERT_TRUE(target.fieldIs(1, "q"));
  EXPECT_EQ(second.hotKeys.size(), 1u);
}

// The program reinstalls its hooks now and then: a press whose keys are
// still down then is delivered all the same; one whose hook is gone for good
// when the keys come up is not.
TEST_F(Hooks, APressOutlivesReinstallingTheHookButNotRemovingIt) {
  use({CtrlShiftZ});
  for (bool reinstall : {true, false}) {
    SCOPED_TRACE(reinstall ? "reinstalled" : "removed");
    listener.hotKeys.clear();
    ASSERT_EQ(hooks.initKey(&listener), 1);
    ASSERT_TRUE(run("xdotool", {"keydown", "ctrl+shift+z"}));
    ASSERT_TRUE(waitFor([] { return OrvHookPoll() >= 0; }));
    hooks.termKey();
    if (reinstall) {
      ASSERT_EQ(hooks.initKey(&listener), 1);
    }
    ASSERT_TRUE(run("xdotool", {"keyup", "z+shift+ctrl"}));
    ASSERT_TRUE(waitFor([] { return OrvHookPoll() < 0; }));  // passed on or dropped
    QCoreApplication::processEvents();                         // what was passed on arrives
    EXPECT_EQ(listener.hotKeys.size(), reinstall ? 1u : 0u);
  }
}

TEST_F(Hooks, FollowsAKeyboardLayoutChange) {
  // On a German keyboard Y and Z trade places: the grabs must move with them.
  constexpr int CtrlShiftY = 24;
  use({CtrlShiftY, CtrlShiftZ});
  ASSERT_EQ(hooks.initKey(&listener), 1);
  ASSERT_TRUE(run("setxkbmap", {"de"}));
  bool gotZ = false;
  for (int attempt = 0; attempt < 40 && !gotZ; ++attempt) {
    // Until the change has reached us, the press may still be taken for Y.
    run("xdotool", {"key", "ctrl+shift+z"});
    waitFor([&] { return !listener.hotKeys.empty(); }, 250);
    for (const auto& m : listener.hotKeys) gotZ = gotZ || m.wParam == std::uint32_t(CtrlShiftZ);
    listener.hotKeys.clear();
  }
  run("setxkbmap", {"us"});
  EXPECT_TRUE(gotZ);
}

TEST_F(Hooks, AltRightClickCallsTheProgramUp) {
  hooks.initMouse(&listener);
  ASSERT_TRUE(run("xdotool", {"keydown", "alt", "click", "3", "keyup", "alt"}));
  EXPECT_TRUE(waitFor([&] { return listener.showProgram == 1; }));
  hooks.termMouse();
  ASSERT_TRUE(run("xdotool", {"keydown", "alt", "click", "3", "keyup", "alt"}));
  use({CtrlShiftZ});
  ASSERT_EQ(hooks.initKey(&listener), 1);
  ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+z"}));
  ASSERT_TRUE(waitFor([&] { return listener.hotKeys.size() == 1; }));
  EXPECT_EQ(listener.showProgram, 1);
}

TEST_F(Hooks, CombinationHeldByAnotherProgramIsReportedOnceAndOthersWork) {
  // Another client grabs Ctrl+Alt+B first.
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  int keycode = desktop::keycodeOf(XK_b);
  ASSERT_GT(keycode, 0);
  auto cookie = xcb_grab_key_checked(other, 0, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                     static_cast<xcb_keycode_t>(keycode), XCB_GRAB_MODE_ASYNC,
                                     XCB_GRAB_MODE_ASYNC);
  ASSERT_EQ(xcb_request_check(other, cookie), nullptr);

  use({CtrlAltB, CtrlShiftZ});
  ASSERT_EQ(hooks.initKey(&listener), 1);
  hooks.termKey();
  ASSERT_EQ(hooks.initKey(&listener), 1);
  ASSERT_TRUE(waitFor([&] { return !boxes.shown.empty(); }));
  ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+z"}));
  ASSERT_TRUE(waitFor([&] { return listener.hotKeys.size() == 1; }));
  ASSERT_EQ(boxes.shown.size(), 1u);  // once, although installed twice
  EXPECT_NE(boxes.shown[0].text.find("Ctrl+Alt+B"), std::string::npos);
  EXPECT_EQ(boxes.shown[0].caption, "Orvex 2000 Notice");
  xcb_disconnect(other);
}

}  // namespace
}  // namespace orvex::platform
