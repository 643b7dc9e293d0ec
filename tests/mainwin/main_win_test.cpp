/*
 * Drives a full TMainWin through the fixture, first at start-up and shut-down (hooks, named
 * objects, saved settings, error boxes, a second instance), then in the search panel (restored
 * modes, input filters, answer area heights, screen sizes, state abbreviations, the spinner,
 * selection styles, editing keys, and the names of the design's widgets and menus). Each test
 * judges by what the recording platform saw: the boxes shown, the hooks log, the holders of named
 * objects, and ORVEX.INI read back as text. A test that starts more than once closes and resets
 * the window between runs, so each start reads the INI anew.
 */
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QPushButton>
#include <QRadioButton>
#include <QSessionManager>
#include <QStyle>

#include "data/messages.h"
#include "main_win_fixture.h"
#include "mainwin/main_win_hotkeys.h"
#include "mainwin/program.h"
#include "mainwin/spin_button.h"
#include "support/qt_checks.h"

namespace orvex {
namespace {

using platform::BoxAnswer;

// ---------------------------------------------------------------------------
// Start-up and shut-down

TEST_F(MainWinTest, StartsCollapsedInZipModeWithDistinctSortedStates) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(win->windowTitle(), "Orvex 2000");
  EXPECT_TRUE(win->SearchZip->isChecked());
  EXPECT_EQ(win->SearchFirstLabel->text(), "Zip Code");
  // On the default 1024 x 768 screen the factor is 1.0, so the collapsed client area is 481 wide
  // and 69 high, as in the layout test.
  EXPECT_EQ(win->ClientHeight(), 69);
  EXPECT_EQ(win->ClientArea->width(), 481);
  EXPECT_FALSE(win->AnswerBox->isVisible());
  EXPECT_FALSE(win->MenuCopy->isEnabled());
  // "UT" stands twice in the state list and once in each box.
  for (QComboBox* c : {win->SearchFirstCombo, win->StateCombo}) {
    ASSERT_EQ(c->count(), 2);
    EXPECT_EQ(c->itemText(0), "CO");
    EXPECT_EQ(c->itemText(1), "UT");
  }
  // The single state box starts with nothing chosen.
  EXPECT_EQ(win->StateCombo->currentIndex(), -1);
  // With no Use Mouse setting there is no InitMouse, unlike the next test.
  EXPECT_EQ(rp.hooks.log, (std::vector<std::string>{"InitKey", "SetKeys"}));
  // While running, the window holds the hook block and the hook mutex once each.
  EXPECT_EQ(rp.namedObjects.holders(platform::HookBlockName), 1);
  EXPECT_EQ(rp.namedObjects.holders(platform::HookMutexName), 1);
  EXPECT_TRUE(rp.boxes.shown.empty());
}

TEST_F(MainWinTest, ClosingSavesSettingsReleasesHooksAndObjects) {
  WriteIni("[Misc]\r\nUse Mouse=Yes\r\nMain Window Left=40\r\nMain Window Top=30\r\n"
           "[Hot Key 5]\r\nIn Use=Yes\r\n");
  ASSERT_TRUE(Start());
  // The [Hot Key 5] section with In Use=Yes marks key 5 only; key 4 stays unset.
  EXPECT_EQ(rp.hooks.keys[5], 1);
  EXPECT_EQ(rp.hooks.keys[4], 0);
  win->SearchCity->setChecked(true);
  // Terminate hides the window and ends the hooks in the order they began: TermKey, then
  // TermMouse.
  win->MenuTerminate->trigger();
  EXPECT_FALSE(win->isVisible());
  EXPECT_EQ(rp.hooks.log,
            (std::vector<std::string>{"InitKey", "InitMouse", "SetKeys", "TermKey", "TermMouse"}));
  EXPECT_EQ(rp.namedObjects.holders(platform::HookBlockName), 0);
  EXPECT_EQ(rp.namedObjects.holders(platform::HookMutexName), 0);
  const std::string ini = ReadIni();
  // City mode is saved as Last Search=2, and the stored place is written back unchanged.
  EXPECT_NE(ini.find("Last Search=2"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Main Window Left=40"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Main Window Top=30"), std::string::npos) << ini;
  // A second close (the system menu after the terminate item) saves nothing twice.
  win->FormClose();
  // The log still holds the five entries of the first close.
  EXPECT_EQ(rp.hooks.log.size(), 5u);
}

// Logging out through the session manager: its request to save writes the
// settings, and the program goes on holding what it holds (the logout may
// still be cancelled; the end of the session closes it later).
TEST_F(MainWinTest, SessionManagersSaveRequestWritesTheSettings) {
  WriteIni("[Misc]\r\nLast Search=1\r\nMain Window Left=40\r\nMain Window Top=30\r\n");
  ASSERT_TRUE(Start());
  win->SearchCity->setChecked(true);
  // The session manager is looked up as a child of the application.
  auto* manager = qApp->findChild<QSessionManager*>();
  ASSERT_NE(manager, nullptr);
  // The request is invoked directly, as the session manager would emit it during a logout.
  ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "commitDataRequest", Qt::DirectConnection,
                                        Q_ARG(QSessionManager&, *manager)));
  const std::string ini = ReadIni();
  EXPECT_NE(ini.find("Last Search=2"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Main Window Left=40"), std::string::npos) << ini;
  // After the save the window is still shown, the hook block is still held, and no TermKey follows
  // SetKeys.
  EXPECT_TRUE(win->isVisible());
  EXPECT_EQ(rp.namedObjects.holders(platform::HookBlockName), 1);
  EXPECT_EQ(rp.hooks.log.back(), "SetKeys");
}

TEST_F(MainWinTest, StoredPlaceOffTheScreenFallsBackToTheCorner) {
  WriteIni("[Misc]\r\nMain Window Left=5000\r\nMain Window Top=30\r\n");
  ASSERT_TRUE(Start());
  // A left of 5000 leaves the caption off the screen, so the window goes to the corner.
  EXPECT_EQ(win->pos(), QPoint(0, 0));
  win->close();
  win.reset();
  WriteIni("[Misc]\r\nMain Window Left=-20\r\nMain Window Top=30\r\n");
  ASSERT_TRUE(Start());
  // A left of -20 is within the -441 limit shown in the layout test, so the stored place is kept.
  EXPECT_EQ(win->pos(), QPoint(-20, 30));
}

TEST_F(MainWinTest, HookFailurePrompt) {
  // A zero InitKey result counts as a failed hook load; the queued answer replies No to the one
  // box.
  rp.hooks.initKeyResult = 0;
  rp.boxes.answers = {BoxAnswer::No};
  ASSERT_TRUE(Start()) << "No goes on without hot keys";
  ASSERT_EQ(rp.boxes.shown.size(), 1u);
  EXPECT_EQ(rp.boxes.shown[0].caption, "Warning");
  EXPECT_EQ(rp.boxes.shown[0].buttons, platform::BoxButtons::YesNo);
  EXPECT_EQ(rp.boxes.shown[0].text,
            "Mouse and Keyboard Hooks failed to Load.  Hot Keys will not be available in Orvex 2000. "
            "Do you wish to abort the program?");
  win->close();
  win.reset();

  // Yes saves the settings and ends without showing the window.
  WriteIni("[Misc]\r\nWindow Size=800\r\nMain Window Left=77\r\n");
  rp.boxes.shown.clear();
  rp.boxes.answers = {BoxAnswer::Yes};
  rp.hooks.log.clear();
  // Yes ends start-up on purpose, so Start returns false while Failed stays false, and only the
  // key hook, which was begun, is ended.
  EXPECT_FALSE(Start());
  EXPECT_FALSE(win->isVisible());
  EXPECT_FALSE(win->Failed());
  EXPECT_EQ(rp.hooks.log, (std::vector<std::string>{"InitKey", "TermKey"}));
  const std::string ini = ReadIni();
  EXPECT_NE(ini.find("Window Size=800"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Main Window Left=77"), std::string::npos) << "the window was never placed: " << ini;
  // The settings written include values not in the INI, such as the count of formats.
  EXPECT_NE(ini.find("Number of Formats=11"), std::string::npos) << ini;
}

// A hot key pressed while a start-up box is open (here the notice that
// there is no tray, which a desktop may leave behind other windows) is
// handled inside that box's event loop: the data must be there already.
TEST_F(MainWinTest, HotKeyPressedWhileAStartUpBoxIsOpenFindsTheData) {
  // Hot key 25 takes its source from the control text and types the city and state through its
  // format.
  WriteIni("[Preferences]\r\nShow Method=1\r\n\r\n[Hot Key 25]\r\nName=Z\r\nIn Use=Yes\r\n"
           "Source=1\r\nDestination=1\r\nFormat=[CITY], [STATE]\r\n");
  // Without a tray the start-up shows the notice box, inside whose loop the hot key is pressed.
  rp.tray.isAvailable = rp.tray.result = false;
  rp.controlText.setText("Ship to 84101");
  bool delivered = false;
  rp.boxes.onShow = [&](const auto& box) {
    // The key is pressed once only, from inside the box, and its result is kept to check that it
    // was handled.
    if (box.text == NoTrayNotice && !delivered) delivered = rp.hooks.pressHotKey(25, false, 0x4000001);
  };
  ASSERT_TRUE(Start());
  ASSERT_TRUE(delivered);
  // The control text holds a zip code, which the format turns into the city and its state.
  EXPECT_EQ(rp.keys.typed, "Salt Lake City, UT");
  // Only the notice is shown; a missing-data error would have added another box.
  EXPECT_EQ(BoxCaptions(), std::vector<std::string>{"Orvex 2000 Notice"}) << rp.boxes.shown.back().text;
}

TEST_F(MainWinTest, AlwaysOnTopReinstallsTheHooks) {
  // Show Method=2 puts the window on top, and changing its flags ends and reinstalls the key hook.
  WriteIni("[Preferences]\r\nShow Method=2\r\n");
  ASSERT_TRUE(Start());
  EXPECT_TRUE(win->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(rp.hooks.log, (std::vector<std::string>{"InitKey", "SetKeys", "TermKey", "InitKey", "SetKeys"}));
  EXPECT_TRUE(win->isVisible());
  EXPECT_TRUE(win->SearchZip->isChecked()) << "the first showing still restores the mode";
}

TEST_F(MainWinTest, ShowingAgainRestartsTheSearchButRestylingDoesNot) {
  ASSERT_TRUE(Start());
  Type(win->SearchFirstEdit, "841");
  // Restyling through the hot keys object leaves the typed text and the expanded 306 height in
  // place.
  win->HotKeys->SetStaysOnTop(true);  // as the preferences do
  EXPECT_TRUE(win->isVisible());
  EXPECT_EQ(win->SearchFirstEdit->text(), "841");
  EXPECT_EQ(win->ClientHeight(), 306);
  win->hide();  // as the tray does
  // The stored mode is changed before showing again, so the new showing restarts in county mode
  // with an empty box, collapsed to 69.
  settings.LastSearch = 4;
  win->show();
  EXPECT_TRUE(win->SearchCounty->isChecked());
  EXPECT_EQ(win->SearchFirstEdit->text(), "");
  EXPECT_EQ(win->ClientHeight(), 69);
}

TEST_F(MainWinTest, SystemErrorsEndWithoutSaving) {
  struct Case {
    const char* name;
    const char* message;
  };
  // Each named object that fails to be created gives its own System Error text.
  const Case cases[] = {
      {platform::HookBlockName, "Memory Mapped File could not be created.  Orvex will terminate."},
      {platform::HookMutexName, "Mutex could not be created.  Orvex will terminate."},
  };
  for (const auto& c : cases) {
    // Only the named object of this case fails, and whatever was created before it is released
    // again.
    rp.namedObjects.failCreate = {c.name};
    rp.boxes.shown.clear();
    EXPECT_FALSE(Start()) << c.name;
    ASSERT_EQ(rp.boxes.shown.size(), 1u);
    EXPECT_EQ(rp.boxes.shown[0].caption, "System Error");
    EXPECT_EQ(rp.boxes.shown[0].text, c.message);
    EXPECT_TRUE(win->Failed());
    // Neither error writes ORVEX.INI.
    EXPECT_FALSE(std::filesystem::exists(Ini())) << c.name;
    EXPECT_EQ(rp.namedObjects.holders(platform::HookBlockName), 0) << c.name;
    // The failed window is reset without closing, as it was never shown.
    win.reset();
  }
}

TEST_F(MainWinTest, FatalDataErrorAtStartShowsItsBoxAndSavesSettings) {
  // A missing COUNTY.DAT is fatal, but the settings are still saved, with the zip formats section,
  // after TermKey.
  std::filesystem::remove(Data() / "COUNTY.DAT");
  WriteIni("[Misc]\r\nLast Search=4\r\n");
  EXPECT_FALSE(Start());
  ASSERT_EQ(rp.boxes.shown.size(), 1u);
  EXPECT_EQ(rp.boxes.shown[0].caption, "FATAL ERROR");
  EXPECT_EQ(rp.boxes.shown[0].text, testing::MissingFileMessage(msg::CountyNotFound, Data() / "COUNTY.DAT"));
  EXPECT_TRUE(win->Failed());
  EXPECT_FALSE(win->isVisible());
  EXPECT_EQ(rp.hooks.log.back(), "TermKey");
  const std::string ini = ReadIni();
  EXPECT_NE(ini.find("Last Search=4"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[Zip Formats]"), std::string::npos) << ini;
}

// A file only a search reads (once found at the third letter of a county
// search, ending the program) is found at start, with path and reason.
TEST_F(MainWinTest, FileOnlyASearchReadsIsCheckedAtStart) {
  for (const auto& [name, notFound] : {std::pair{"COUNTY.IDX", msg::CountyIdxNotFound},
                                       std::pair{"ZIPCODE.DAT", msg::ZipFileNotFound},
                                       std::pair{"AREA2.DAT", msg::AreaAnxNotFound}}) {
    // The data directory is rewritten for each case, restoring the file the previous case removed.
    Fixture().Write(Data());
    std::filesystem::remove(Data() / name);
    rp.boxes.shown.clear();
    EXPECT_FALSE(Start()) << name;
    EXPECT_EQ(BoxCaptions(), std::vector<std::string>{"FATAL ERROR"}) << name;
    ASSERT_FALSE(rp.boxes.shown.empty());
    EXPECT_EQ(rp.boxes.shown[0].text, testing::MissingFileMessage(notFound, Data() / name));
    win.reset();
  }
}

TEST_F(MainWinTest, FatalErrorsOfTheZipIndexAndAreaFileComeInOrder) {
  // With both files missing, both boxes show, the zip index one first, and the INI is still
  // written.
  std::filesystem::remove(Data() / "ZIPCODE.IDX");
  std::filesystem::remove(Data() / "AREA.DAT");
  EXPECT_FALSE(Start());
  EXPECT_EQ(BoxCaptions(), (std::vector<std::string>{"FATAL ERROR", "FATAL ERROR"}));
  EXPECT_EQ(rp.boxes.shown[0].text, testing::MissingFileMessage(msg::ZipIdxNotFound, Data() / "ZIPCODE.IDX"));
  EXPECT_EQ(rp.boxes.shown[1].text, testing::MissingFileMessage(msg::AreaDatNotFound, Data() / "AREA.DAT"));
  EXPECT_TRUE(std::filesystem::exists(Ini()));
}

TEST_F(MainWinTest, SecondInstanceIsRefusedAndTouchesNothing) {
  rp.namedObjects.heldElsewhere(platform::InstanceMarkName, 10);
  WriteIni("[Misc]\r\nLast Search=3\r\n");
  const std::string before = ReadIni();
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // The second instance ends with 0 and shows one box, without starting hooks, taking objects or
  // writing the INI.
  EXPECT_EQ(RunProgram(*app, rp.platform(), Data().string()), 0);
  ASSERT_EQ(rp.boxes.shown.size(), 1u);
  EXPECT_EQ(rp.boxes.shown[0].text, AlreadyRunningMessage);
  EXPECT_EQ(rp.boxes.shown[0].caption, "Orvex 2000");
  EXPECT_TRUE(rp.hooks.log.empty());
  EXPECT_EQ(rp.namedObjects.holders(platform::HookBlockName), 0);
  EXPECT_EQ(rp.namedObjects.holders(platform::InstanceMarkName), 1) << "the first keeps its mark";
  // The INI is compared byte for byte with its content before the run.
  EXPECT_EQ(ReadIni(), before);

  // Where no Alt + right click reaches the program (Wayland), the box names
  // the ways that do.
  rp.boxes.shown.clear();
  // Without the mouse hook the other text is used.
  rp.hooks.mouseAvailable = false;
  EXPECT_EQ(RunProgram(*app, rp.platform(), Data().string()), 0);
  ASSERT_EQ(rp.boxes.shown.size(), 1u);
  EXPECT_EQ(rp.boxes.shown[0].text, AlreadyRunningNoMouseMessage);
}

// ---------------------------------------------------------------------------
// Search panel

TEST_F(MainWinTest, StoredSearchModeIsRestored) {
  struct Case {
    const char* stored;
    QRadioButton* TMainWin::*radio;
    const char* caption;
    int mode;
  };
  // Stored values outside 1..5 or not numbers give zip mode 1, and settings.LastSearch is set to
  // the mode in force.
  const Case cases[] = {
      {"0", &TMainWin::SearchZip, "Zip Code", 1},  {"9", &TMainWin::SearchZip, "Zip Code", 1},
      {"x", &TMainWin::SearchZip, "Zip Code", 1},  {"3", &TMainWin::SearchState, "State", 3},
      {"5", &TMainWin::SearchArea, "Area Code", 5},
  };
  for (const auto& c : cases) {
    WriteIni(std::string("[Misc]\r\nLast Search=") + c.stored + "\r\n");
    ASSERT_TRUE(Start());
    EXPECT_TRUE((win.get()->*c.radio)->isChecked()) << c.stored;
    EXPECT_EQ(win->SearchMode, c.mode) << c.stored;
    EXPECT_EQ(settings.LastSearch, c.mode) << c.stored;
    EXPECT_EQ(win->SearchFirstLabel->text(), c.caption) << c.stored;
    // State mode uses the combo box in place of the edit; every other mode shows the edit.
    EXPECT_EQ(win->SearchFirstCombo->isVisible(), c.mode == 3) << c.stored;
    EXPECT_EQ(win->SearchFirstEdit->isVisible(), c.mode != 3) << c.stored;
    win->close();
    win.reset();
  }
}

TEST_F(MainWinTest, ZipInputKeepsDigitsWithTheCaretRule) {
  ASSERT_TRUE(Start());
  QLineEdit* e = win->SearchFirstEdit;
  // Zip input keeps digits only: "8a" leaves "8" with the caret after it.
  Type(e, "8a");
  EXPECT_EQ(e->text(), "8");
  EXPECT_EQ(e->cursorPosition(), 1);
  Type(e, "41");
  e->setCursorPosition(1);
  // A refused character changes neither the text nor the caret position.
  Type(e, "x");
  EXPECT_EQ(e->text(), "841");
  EXPECT_EQ(e->cursorPosition(), 1) << "the caret stays where the next digit belongs";
  // Seven digits are cut to the five a zip code takes.
  Retype(e, "8410123");
  EXPECT_EQ(e->text(), "84101") << "at most five characters";
  win->SearchArea->setChecked(true);
  EXPECT_EQ(e->text(), "") << "changing the mode empties the input";
  // Area codes take three digits, so "80123" leaves "801".
  Type(e, "80123");
  EXPECT_EQ(e->text(), "801");
}

TEST_F(MainWinTest, AnswerAreaHeightsAtFactorOneAndTwo) {
  ASSERT_TRUE(Start());
  Type(win->SearchFirstEdit, "8");
  // One digit already expands the answer area to 306, but the Copy button appears only once three
  // digits give answers.
  EXPECT_EQ(win->ClientHeight(), 306);
  EXPECT_TRUE(win->AnswerBox->isVisible());
  EXPECT_FALSE(win->ButtonCopy->isVisible());
  Type(win->SearchFirstEdit, "41");
  EXPECT_TRUE(win->ButtonCopy->isVisible());
  EXPECT_TRUE(win->MenuPrint->isEnabled());
  // Changing the mode collapses the area to 69 and takes Copy away again.
  win->SearchCounty->setChecked(true);
  EXPECT_EQ(win->ClientHeight(), 69);
  EXPECT_FALSE(win->ButtonCopy->isVisible());
  EXPECT_FALSE(win->MenuCopy->isEnabled());
  win->close();
  win.reset();

  // A 1280 x 1024 screen holds the stored 1280 size, so the factor is 2.0 and the last size item
  // is ticked.
  rp.screen = platform::test::FixedScreen(1280, 1024);
  WriteIni("[Misc]\r\nWindow Size=1280\r\nLast Search=2\r\n");
  ASSERT_TRUE(Start());
  EXPECT_DOUBLE_EQ(win->ScreenScale, 2.0);
  EXPECT_TRUE(win->SizeItems[5]->isChecked());
  // The collapsed height is 69 x 2 = 138 and the width 481 x 2 = 962; the input values match
  // AdjustLayout for city mode at 2.0.
  EXPECT_EQ(win->ClientHeight(), 138);
  EXPECT_EQ(win->ClientArea->width(), 962);
  EXPECT_EQ(win->SearchFirstEdit->x(), 96);
  EXPECT_EQ(win->SearchFirstEdit->width(), 340);
  EXPECT_EQ(win->SearchFirstCombo->width(), 75);
  EXPECT_EQ(win->StateCombo->width(), 70);
  // The list's 4, 92, 473, 189 design bounds doubled, with 8 and 184 as its origin.
  EXPECT_EQ(win->AnswerBox->geometry(), QRect(8, 184, 946, 378));
  Type(win->SearchFirstEdit, "Sal");
  EXPECT_EQ(win->ClientHeight(), 612);
}

TEST_F(MainWinTest, ScreenSizeMenu) {
  ASSERT_TRUE(Start());  // 1024 x 768 screen
  // The 1280 item is refused on this screen: an Error box, and the size, the factor and the tick
  // stay at 640.
  win->SizeItems[5]->trigger();
  ASSERT_EQ(rp.boxes.shown.size(), 1u);
  EXPECT_EQ(rp.boxes.shown[0].caption, "Error");
  EXPECT_EQ(rp.boxes.shown[0].text, "Your current screen resolution does not support 1280 x 1024 pixels.");
  EXPECT_EQ(settings.WindowSize, 640);
  EXPECT_DOUBLE_EQ(win->ScreenScale, 1.0);
  EXPECT_TRUE(win->SizeItems[2]->isChecked());
  EXPECT_FALSE(win->SizeItems[5]->isChecked());

  win->SizeItems[3]->trigger();  // 800 x 600 fits
  EXPECT_EQ(settings.WindowSize, 800);
  // The 800 size gives a factor of 1.25 and a collapsed height of 69 x 1.25 = 86.25, giving 86.
  EXPECT_DOUBLE_EQ(win->ScreenScale, 1.25);
  EXPECT_EQ(win->ClientHeight(), 86);
  EXPECT_TRUE(win->SizeItems[3]->isChecked());
  EXPECT_FALSE(win->SizeItems[2]->isChecked());

  win->SizeItems[0]->trigger();  // 400 x 300
  // At 0.66 the panel is 481 x 0.66, giving 317, and the list 473 x 0.66, giving 312.
  EXPECT_EQ(win->DataPanel->width(), 317);
  EXPECT_EQ(win->AnswerBox->width(), 312);
  EXPECT_EQ(win->Label1->font().pixelSize(), 9) << "12 points at 0.66 give 7 points";
  win->SizeItems[0]->trigger();  // already in force: nothing, and the tick stays
  EXPECT_TRUE(win->SizeItems[0]->isChecked());
  EXPECT_EQ(rp.boxes.shown.size(), 1u);

  // A size the screen refuses at start gives 640 but keeps the stored value.
  win->close();
  win.reset();
  WriteIni("[Misc]\r\nWindow Size=1280\r\n");
  ASSERT_TRUE(Start());
  // At start the refused size gives the 640 factor, but closing writes the stored 1280 back
  // unchanged.
  EXPECT_DOUBLE_EQ(win->ScreenScale, 1.0);
  EXPECT_TRUE(win->SizeItems[2]->isChecked());
  win->close();
  EXPECT_NE(ReadIni().find("Window Size=1280"), std::string::npos);
}

TEST_F(MainWinTest, IndicatorsScaleAndNoCaptionIsCutAtAnySize) {
  rp.screen = platform::test::FixedScreen(1280, 1024);
  ASSERT_TRUE(Start());
  win->SearchCity->setChecked(true);  // the state panel's buttons shown too
  // The radio indicator's width at design size comes from the application style.
  const int designMark = QApplication::style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth);
  for (std::size_t i = 0; i < ScreenSizes.size(); ++i) {
    SCOPED_TRACE(ScreenSizes[i].Caption);
    win->SizeItems[i]->trigger();
    ASSERT_DOUBLE_EQ(win->ScreenScale, ScreenSizes[i].Scale);
    EXPECT_EQ(testing::ClippedCaptions(win.get()), std::vector<std::string>{});
    // The style each control uses scales the indicator to within one pixel of the design width
    // times the factor.
    EXPECT_NEAR(win->SearchCity->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, win->SearchCity),
                designMark * ScreenSizes[i].Scale, 1.0);
  }
}

TEST_F(MainWinTest, SingleStateListOpensThirteenLinesHigh) {
  ASSERT_TRUE(Start());
  win->SearchCity->setChecked(true);
  // With 42 states the drop-down opens 13 rows high.
  for (int i = 0; i < 42; ++i) win->StateCombo->addItem(QStringLiteral("S%1").arg(i));
  EXPECT_EQ(testing::VisibleListRows(win->StateCombo), 13);
}

TEST_F(MainWinTest, StateModeCapitalsAndSorryBox) {
  WriteIni("[Misc]\r\nLast Search=3\r\n");
  ASSERT_TRUE(Start());
  QLineEdit* e = win->SearchFirstCombo->lineEdit();
  Type(e, "u");
  // Letters are turned into capitals as they are typed.
  EXPECT_EQ(e->text(), "U");
  EXPECT_FALSE(win->SearchSecondEdit->isVisible());
  Type(e, "t");
  EXPECT_EQ(e->text(), "UT");
  EXPECT_EQ(e->cursorPosition(), 2);
  EXPECT_TRUE(win->SearchSecondEdit->isVisible());
  EXPECT_TRUE(win->SearchSecondLabel->isVisible());
  // Both UT entries match, with codes 0 and 2, and the city box shows only once two letters find a
  // state.
  EXPECT_EQ(win->StateCodes, (std::vector<int>{0, 2}));
  EXPECT_EQ(win->StateCodeCount, 2);
  EXPECT_TRUE(rp.boxes.shown.empty());

  // Backspace hides the city box, and the unknown "UZ" brings exactly one Sorry box.
  QTest::keyClick(e, Qt::Key_Backspace);
  EXPECT_FALSE(win->SearchSecondEdit->isVisible());
  Type(e, "z");
  EXPECT_EQ(e->text(), "UZ");
  EXPECT_FALSE(win->SearchSecondEdit->isVisible());
  ASSERT_EQ(rp.boxes.shown.size(), 1u) << "one box per refused abbreviation";
  EXPECT_EQ(rp.boxes.shown[0].caption, "Sorry");
  EXPECT_EQ(rp.boxes.shown[0].text, "No matching state abbreviations found.");
}

TEST_F(MainWinTest, SpinnerWrapsThroughTheAbbreviations) {
  WriteIni("[Misc]\r\nLast Search=3\r\n");
  ASSERT_TRUE(Start());
  QComboBox* c = win->SearchFirstCombo;
  struct Step {
    bool down;
    const char* want;
  };
  // From the empty text both arrows go to the first item; then they wrap.
  const Step steps[] = {{true, "CO"}, {true, "UT"}, {true, "CO"}, {false, "UT"}, {false, "CO"}};
  for (const auto& s : steps) {
    if (s.down)
      win->TheSpinner->DownButton()->click();
    else
      win->TheSpinner->UpButton()->click();
    EXPECT_EQ(c->currentText(), s.want);
    EXPECT_TRUE(win->SearchSecondEdit->isVisible());
  }
  // The walk ends on CO, whose single code is 1.
  EXPECT_EQ(win->StateCodes, (std::vector<int>{1}));
  c->setEditText("U");
  win->TheSpinner->UpButton()->click();
  EXPECT_EQ(c->currentText(), "CO") << "an unknown text goes to the first";
  EXPECT_TRUE(rp.boxes.shown.empty());
}

TEST_F(MainWinTest, RangeSelectingSwitchesTheSelectionStyle) {
  ASSERT_TRUE(Start());
  Type(win->SearchFirstEdit, "841");
  const auto lines = Lines();
  const auto numbers = win->AnswerNumbers();
  // By default each click toggles one line and leaves the others chosen.
  EXPECT_EQ(win->AnswerBox->selectionMode(), QAbstractItemView::MultiSelection);
  // Without range selecting a click adds one line and leaves the others.
  for (int row : {0, 2}) ClickRow(row);
  EXPECT_EQ(SelectedCount(), 2);
  win->RangeSelect->click();
  // Range selecting switches the view to extended selection while keeping the lines already
  // chosen.
  EXPECT_EQ(win->AnswerBox->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(SelectedCount(), 2) << "the selection stays";
  // With it a click selects one line alone.
  ClickRow(1);
  EXPECT_EQ(SelectedCount(), 1);
  EXPECT_TRUE(IsSelected(1));
  win->RangeSelect->click();
  EXPECT_EQ(win->AnswerBox->selectionMode(), QAbstractItemView::MultiSelection);
  // Switching the style back changes neither the lines nor their numbers.
  EXPECT_EQ(Lines(), lines);
  EXPECT_EQ(win->AnswerNumbers(), numbers);
}

// In the search boxes the desktop's editing keys (select all, undo, copy,
// paste) edit the text, though About, Time Zone and Copy share them; other
// menu shortcuts still work from there, and the editing keys reach the menu
// from the answer list.
TEST_F(MainWinTest, EditingKeysInTheSearchBoxesEditTheText) {
  ASSERT_TRUE(Start());
  QApplication::setActiveWindow(win.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
  QTest::keyClick(win->SearchFirstEdit, Qt::Key_D, Qt::ControlModifier);
  // Ctrl+D, which the search box does not use, still reaches the menu and shows the version box.
  EXPECT_EQ(BoxCaptions(), (std::vector<std::string>{"Version"}));
  rp.boxes.shown.clear();

  // A modal box would stand for the menu item; none may open.
  std::vector<std::string> opened;
  QTimer watch;
  // The zero-interval timer closes each modal widget it finds and records it, so a menu item
  // reached by a shared shortcut shows up in opened and does not hold up the test.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      opened.push_back(win->AboutOpen ? "About" : box->windowTitle().toStdString());
      box->close();
    }
  });
  watch.start(0);
  QApplication::setActiveWindow(win.get());
  Type(win->SearchFirstEdit, "841");
  ASSERT_TRUE(win->MenuCopy->isEnabled()) << "Copy shares Ctrl+C while there is something to copy";
  QTest::keyClick(win->SearchFirstEdit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(win->SearchFirstEdit->selectedText(), "841");
  QTest::keyClick(win->SearchFirstEdit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "841");
  QTest::keyClick(win->SearchFirstEdit, Qt::Key_End);
  QTest::keyClick(win->SearchFirstEdit, Qt::Key_0);
  // Ctrl+Z undoes the typed 0 instead of opening Time Zone.
  QTest::keyClick(win->SearchFirstEdit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(win->SearchFirstEdit->text(), "841");
  QApplication::clipboard()->setText("84111");
  QTest::keyClick(win->SearchFirstEdit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(win->SearchFirstEdit, Qt::Key_V, Qt::ControlModifier);
  // Ctrl+V replaces the selected text with the clipboard's.
  EXPECT_EQ(win->SearchFirstEdit->text(), "84111");
  EXPECT_EQ(opened, std::vector<std::string>{});
  EXPECT_TRUE(rp.boxes.shown.empty());

  // From the answer list Ctrl+A is About's.
  win->AnswerBox->setFocus();
  // The list has no use for Ctrl+A as an editing key, so About's shortcut wins there.
  QTest::keyClick(win->AnswerBox, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(opened, std::vector<std::string>{"About"});
  watch.stop();
}

TEST_F(MainWinTest, DesignNamesAndMenus) {
  ASSERT_TRUE(Start());
  const char* names[] = {"DataPanel",    "SearchPanel",      "Label1",          "SearchZip",
                         "SearchCity",   "SearchState",      "SearchCounty",    "SearchArea",
                         "InputPanel",   "SearchFirstLabel", "SearchFirstEdit", "SearchFirstCombo",
                         "TheSpinner",   "SearchSecondLabel", "SearchSecondEdit", "ClipEdit",
                         "StatePanel",   "AllStates",        "SingleState",     "StateCombo",
                         "AnswerBoxLabel", "AnswerBox",      "RangeSelect",     "ButtonPrint",
                         "ButtonCopy"};
  // Every control of the design is found under its design object name.
  for (const char* n : names) EXPECT_NE(win->findChild<QWidget*>(n), nullptr) << n;
  struct Item {
    const char* name;
    const char* caption;
    QKeySequence keys;
  };
  // The ampersand marks each item's Alt letter, and Restore Keyboard Hooks is the only item listed
  // here without a shortcut.
  const Item items[] = {
      {"N400x300", "400 x 300", QKeySequence("Ctrl+F1")},
      {"N1280x1024", "1&280 x 1024", QKeySequence("Ctrl+F6")},
      {"MenuPrint", "&Print", QKeySequence("Ctrl+P")},
      {"MenuPrinterSetup", "Printer &Setup", QKeySequence("Ctrl+S")},
      {"MenuTerminate", "&Terminate Orvex 2000", QKeySequence("Ctrl+T")},
      {"MenuCopy", "&Copy", QKeySequence("Ctrl+C")},
      {"MenuPreferences", "&Preferences", QKeySequence("Ctrl+R")},
      {"MenuTimeZone", "&Time Zone", QKeySequence("Ctrl+Z")},
      {"MenuKeyboardShortcuts", "&Keyboard Shortcuts", QKeySequence("Ctrl+K")},
      {"MenuPastingFormats", "Pasting &Formats", QKeySequence("Ctrl+F")},
      {"MenuRestoreHooks", "&Restore Keyboard Hooks", QKeySequence()},
      {"MenuContents", "&Contents", QKeySequence("Ctrl+N")},
      {"MenuAbout", "&About", QKeySequence("Ctrl+A")},
      {"MenuZipVersion", "&Zip Data Version", QKeySequence("Ctrl+D")},
      {"MenuUpdates", "&Updates", QKeySequence("Ctrl+U")},
  };
  for (const auto& i : items) {
    auto* a = win->findChild<QAction*>(i.name);
    ASSERT_NE(a, nullptr) << i.name;
    EXPECT_EQ(a->text(), i.caption) << i.name;
    EXPECT_EQ(a->shortcut(), i.keys) << i.name;
  }
  QStringList pop;
  // Separators are listed as "-" so their places in the menu are checked too.
  for (QAction* a : win->MyPopUp->actions()) pop << (a->isSeparator() ? QString("-") : a->text());
  EXPECT_EQ(pop, (QStringList{"&Open Orvex", "Too&ls", "&Help", "&About", "-", "Orvex Home &Page", "-",
                              "&Terminate Orvex"}));
}

}  // namespace
}  // namespace orvex
