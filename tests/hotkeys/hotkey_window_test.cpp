// The hot key engine inside the real main window (offscreen, platform doubles,
// a small data directory): lookups through the window's postal data, the ZIP
// entry dialog, Display Only, tray mode and the menu items that keep the hooks.
#include <QApplication>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>

#include "mainwin/main_win_fixture.h"
#include "mainwin/main_win_hotkeys.h"
#include "mainwin/zip_entry.h"

namespace orvex {
namespace {

constexpr platform::WindowId CallingField = 0x2a00011;

std::string HotKey(int slot, int source, int dest, const std::string& format) {
  return "[Hot Key " + std::to_string(slot) + "]\nName=t\nIn Use=Yes\nSource=" + std::to_string(source) +
         "\nDestination=" + std::to_string(dest) + "\nFormat=" + format + "\n\n";
}

const std::string TrayMode = "[Preferences]\nShow Method=1\n\n";

class HotKeyWindowTest : public MainWinTest {
 protected:
  THotKeyEngine& Engine() { return win->HotKeys->Engine; }
  bool Press(int slot) { return rp.hooks.pressHotKey(slot, false, CallingField); }
  // Runs action once the next modal dialog is up (and ready holds).
  static void WhenModal(std::function<void(QWidget*)> action,
                        std::function<bool()> ready = [] { return true; }) {
    QTimer::singleShot(0, [action = std::move(action), ready = std::move(ready)]() mutable {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !ready()) return WhenModal(std::move(action), std::move(ready));
      action(modal);
    });
  }
};

TEST_F(HotKeyWindowTest, PressTypesThePlaceFromTheWindowsData) {
  WriteIni(HotKey(25, 2, 1, "[CITY], [STATE] [ZIP]<TAB>[COUNTY]"));
  ASSERT_TRUE(Start());
  rp.clipboard.contents = "84101";
  ASSERT_TRUE(Press(25));
  EXPECT_EQ(rp.keys.typed, "Salt Lake City, UT 84101\tSalt Lake");
  ASSERT_EQ(rp.keys.calls.size(), 1u);
  EXPECT_EQ(rp.keys.calls[0].target, CallingField);
  EXPECT_TRUE(rp.boxes.shown.empty());
}

// A resident typing aid outlives a data file lost for a moment (a data
// refresh replacing the files): the press names it, types nothing, and the
// next press works again.
TEST_F(HotKeyWindowTest, DataFileLostDuringPressIsNamedAndTheNextPressWorks) {
  WriteIni(HotKey(25, 2, 1, "[ZIP]"));
  ASSERT_TRUE(Start());
  std::filesystem::rename(Data() / "ZIPCODE.DAT", Data() / "ZIPCODE.OLD");
  rp.clipboard.contents = "84101";
  ASSERT_TRUE(Press(25));
  EXPECT_EQ(BoxCaptions(), std::vector<std::string>{"Error"});
  EXPECT_FALSE(win->Closed());
  EXPECT_FALSE(Engine().HotKeyBusy);
  EXPECT_TRUE(rp.keys.calls.empty());

  std::filesystem::rename(Data() / "ZIPCODE.OLD", Data() / "ZIPCODE.DAT");
  rp.boxes.shown.clear();
  ASSERT_TRUE(Press(25));
  EXPECT_TRUE(rp.boxes.shown.empty());
  EXPECT_EQ(rp.keys.typed, "84101");
}

TEST_F(HotKeyWindowTest, KeyedInZipIsTypedIntoTheCallingField) {
  WriteIni(HotKey(3, 3, 1, "[CITY]"));
  ASSERT_TRUE(Start());
  bool openWhileShown = false, onTop = false;
  platform::WindowId dialogId = 0;
  WhenModal([&](QWidget* dialog) {
    auto* entry = qobject_cast<TMyZipEntry*>(dialog);
    ASSERT_NE(entry, nullptr);
    openWhileShown = win->ZipEntryOpen;
    onTop = entry->windowFlags() & Qt::WindowStaysOnTopHint;
    dialogId = entry->winId();
    QTest::keyClicks(entry->ZipCode, "84101");  // the fifth digit closes it
  }, [&] { return !rp.focus.calls.empty(); });  // the user types once it has the foreground

  ASSERT_TRUE(Press(3));

  EXPECT_TRUE(openWhileShown);
  EXPECT_TRUE(onTop);
  EXPECT_FALSE(win->ZipEntryOpen);
  EXPECT_EQ(rp.keys.typed, "Salt Lake City");
  // The dialog took the foreground; the calling field got it and the focus back.
  ASSERT_GE(rp.focus.calls.size(), 2u);
  EXPECT_EQ(rp.focus.calls.front().window, dialogId);
  EXPECT_EQ(rp.focus.calls.back().window, CallingField);
  EXPECT_TRUE(rp.focus.calls.back().giveFocus);
  // In the normal show method the window stepped aside and came back.
  EXPECT_TRUE(win->isVisible());
}

TEST_F(HotKeyWindowTest, MinimisedWindowStaysMinimisedAfterKeyingIn) {
  WriteIni(HotKey(3, 3, 1, "[CITY]"));
  ASSERT_TRUE(Start());
  win->showMinimized();
  bool hiddenMeanwhile = false;
  WhenModal([&](QWidget* dialog) {
    hiddenMeanwhile = !win->isVisible();
    dialog->close();  // closed without a ZIP code
  });
  ASSERT_TRUE(Press(3));
  EXPECT_TRUE(hiddenMeanwhile);
  EXPECT_TRUE(win->isVisible());
  EXPECT_TRUE(win->isMinimized());
  EXPECT_TRUE(rp.boxes.shown.empty());
}

TEST_F(HotKeyWindowTest, DisplayOnlyCallsHiddenTrayWindowUpWithZipSearch) {
  WriteIni(TrayMode + HotKey(4, 2, 3, ""));
  ASSERT_TRUE(Start());
  win->SearchCity->setChecked(true);
  win->HotKeys->HideWindow();
  rp.clipboard.contents = "84101";

  ASSERT_TRUE(Press(4));

  EXPECT_TRUE(win->isVisible());
  EXPECT_TRUE(win->SearchZip->isChecked());
  EXPECT_EQ(win->SearchMode, 1);
  EXPECT_EQ(win->SearchFirstEdit->text(), "84101");
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].substr(0, 25), "84101 Salt Lake City, UT ");
  EXPECT_TRUE(Engine().KeepShownOnce);
}

TEST_F(HotKeyWindowTest, LosingActivationInTrayModeClosesDialogsAndHides) {
  WriteIni(TrayMode);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Engine().TaskIcon().Active());
  bool aboutWasOpen = false;
  WhenModal([&](QWidget*) {
    aboutWasOpen = win->AboutOpen;
    Engine().AppDeactivate();
  });

  win->MenuAboutClick();  // returns once the deactivation has closed the box

  EXPECT_TRUE(aboutWasOpen);
  EXPECT_FALSE(win->AboutOpen);
  EXPECT_FALSE(win->isVisible());
}

TEST_F(HotKeyWindowTest, MinimisingInTrayModeHidesInstead) {
  WriteIni(TrayMode);
  ASSERT_TRUE(Start());
  win->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !win->isVisible(); }));
  EXPECT_FALSE(win->isMinimized());

  // Without a tray to come back from, minimising stays what it is.
  win->HotKeys->ShowWindow(true);
  Engine().ShowTrayIcon(false);
  rp.tray.isAvailable = rp.tray.result = false;
  Engine().ShowTrayIcon(true);
  win->showMinimized();
  QCoreApplication::processEvents();  // runs what the state change posted
  QCoreApplication::processEvents();
  EXPECT_TRUE(win->isVisible());
  EXPECT_EQ(BoxCaptions(), std::vector<std::string>{"Orvex 2000 Notice"});
}

TEST_F(HotKeyWindowTest, StayOnTopSwitchKeepsWindowShownAndHotKeysWorking) {
  WriteIni(HotKey(25, 2, 1, "[ZIP]"));
  ASSERT_TRUE(Start());
  rp.clipboard.contents = "84101";
  for (bool onTop : {true, false}) {
    SCOPED_TRACE(onTop);
    win->HotKeys->SetItOnTop(onTop);  // as the preferences dialog's OK does
    EXPECT_EQ(bool(win->windowFlags() & Qt::WindowStaysOnTopHint), onTop);
    EXPECT_TRUE(win->isVisible());
    ASSERT_TRUE(Press(25));
  }
  EXPECT_EQ(rp.keys.typed, "8410184101");
}

TEST_F(HotKeyWindowTest, MenusTimerAndTrayIconReachTheEngine) {
  WriteIni(TrayMode);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(win->HotKeys->HookTimer.isActive());
  EXPECT_TRUE(win->HotKeys->HookTimer.isSingleShot());
  EXPECT_EQ(win->HotKeys->HookTimer.interval(), 30000);
  rp.hooks.log.clear();

  win->PopRestoreHooks->trigger();
  EXPECT_EQ(rp.hooks.log, (std::vector<std::string>{"TermKey", "InitKey"}));
  EXPECT_TRUE(rp.boxes.shown.empty());

  rp.boxes.answers = {platform::BoxAnswer::No};
  win->MenuRestoreHooks->trigger();
  EXPECT_EQ(BoxCaptions(), std::vector<std::string>{"Keyboard Hooks"});
  EXPECT_EQ(rp.hooks.log.size(), 2u);

  win->HotKeys->HideWindow();
  rp.tray.rightClick(0, 120, 80);
  EXPECT_TRUE(win->MyPopUp->isVisible());
  win->MyPopUp->hide();
  win->PopOpen->trigger();
  EXPECT_TRUE(win->isVisible());
  win->HotKeys->HideWindow();
  rp.tray.click(0);
  EXPECT_TRUE(win->isVisible());
}

}  // namespace
}  // namespace orvex
