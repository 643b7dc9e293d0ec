// The dialogs as the running program opens them: from the main window's menus
// and buttons, with its settings, flags and platform.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/dialog_fixture.h"
#include "formats/modify_formats_dialog.h"
#include "mainwin/main_win_fixture.h"
#include "print/copy_or_print_dialog.h"
#include "settings/config_dialog.h"
#include "settings/preferences_dialog.h"

namespace orvex {
namespace {

class MainWinDialogs : public MainWinTest {
 protected:
  QObject timers;
};

TEST_F(MainWinDialogs, ConfigurationMenusOpenTheirDialogsAndSaveAfterEvenOnCancel) {
  ASSERT_TRUE(Start());
  struct Case {
    QAction* item;
    const char* caption;
    bool* flag;
  };
  const Case cases[] = {
      {win->MenuPreferences, "Preferences", &win->PreferencesOpen},
      {win->MenuTimeZone, "Time Zone", &win->TimeZoneOpen},
      {win->MenuKeyboardShortcuts, "Hot Key Setup", &win->HotKeyListOpen},
      {win->MenuPastingFormats, "Modify Format", &win->FormatsOpen},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(Ini());
    QString caption;
    bool flagWhileOpen = false;
    testing::WhenModal<TConfigDialog>(timers, [&](TConfigDialog& d) {
      caption = d.windowTitle();
      flagWhileOpen = *c.flag;
      d.reject();
    });
    c.item->trigger();
    EXPECT_EQ(caption, c.caption);
    EXPECT_TRUE(flagWhileOpen) << c.caption;
    EXPECT_FALSE(*c.flag) << c.caption;
    EXPECT_TRUE(std::filesystem::exists(Ini())) << c.caption << ": settings not saved";
  }
  EXPECT_TRUE(rp.boxes.shown.empty());
}

TEST_F(MainWinDialogs, PreferencesOkReachesTheHooksThroughTheWindow) {
  ASSERT_TRUE(Start());
  rp.hooks.log.clear();
  testing::WhenModal<TPreferences>(timers, [&](TPreferences& d) {
    d.OnTop->setChecked(true);
    d.OkButton->click();
  });
  win->MenuPreferences->trigger();
  EXPECT_EQ(settings.ShowMethod, 2);
  // Staying on top reinstalls the keyboard hook and hands the hot keys over again.
  EXPECT_EQ(rp.hooks.log, (std::vector<std::string>{"TermKey", "InitKey", "SetKeys"}));
  EXPECT_NE(ReadIni().find("Show Method=2"), std::string::npos);
}

// Preferences change the lines shown as soon as OK is pressed, not at the
// next keystroke, in every kind of search; the selected line stays selected.
TEST_F(MainWinDialogs, PreferencesOkRedrawsTheListAtOnce) {
  ASSERT_TRUE(Start());
  struct Case {
    QRadioButton* mode;
    QLineEdit* input;
    const char* text;
  };
  const Case cases[] = {
      {win->SearchZip, win->SearchFirstEdit, "841"},
      {win->SearchCounty, win->SearchFirstEdit, "sal"},
      {win->SearchState, win->SearchSecondEdit, "sa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.mode->setChecked(true);
    if (c.input == win->SearchSecondEdit) Type(win->SearchFirstCombo->lineEdit(), "ut");
    Type(c.input, c.text);
    ASSERT_GE(Lines().size(), 2u);
    win->AnswerBox->selectionModel()->select(Row(1), QItemSelectionModel::Select);
    testing::WhenModal<TPreferences>(timers, [&](TPreferences& d) {
      d.ShowArea->setChecked(!d.ShowArea->isChecked());
      d.CapCities->setChecked(!d.CapCities->isChecked());
      d.OkButton->click();
    });
    win->MenuPreferences->trigger();
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    for (const std::string& line : lines) {
      // Every city of these lists is Salt Lake City or Sandy, area code 801.
      EXPECT_EQ(line.substr(6, 2), settings.CitiesInCaps ? "SA" : "Sa") << line;
      EXPECT_EQ(line.find("(801)") != std::string::npos, settings.ShowAreaCode) << line;
    }
    EXPECT_TRUE(IsSelected(1));
    EXPECT_FALSE(IsSelected(0));
  }
}

TEST_F(MainWinDialogs, CopyWritesTheSelectedAnswersAndRefusesNoMatch) {
  ASSERT_TRUE(Start());
  Type(win->SearchFirstEdit, "841");
  ASSERT_EQ(Lines().size(), 3u);
  for (int row : {0, 2}) win->AnswerBox->selectionModel()->select(Row(row), QItemSelectionModel::Select);
  testing::WhenModal<TCopyOrPrint>(timers, [&](TCopyOrPrint& d) {
    EXPECT_EQ(d.windowTitle(), "Copy Zip Codes");
    d.FormatList->setCurrentRow(1);  // "[CITY]<CR>[STATE]<CR>[ZIP]"
    d.PrintButton->click();
  });
  win->MenuCopy->trigger();
  EXPECT_EQ(rp.clipboard.contents, "Salt Lake City\nUT\n84101\nSalt Lake City\nUT\n84111\n");
  EXPECT_EQ(settings.LastCopyFormat, 1);

  Retype(win->SearchFirstEdit, "849");
  ASSERT_EQ(Lines().size(), 1u);
  ASSERT_NE(Lines()[0].find("No match"), std::string::npos) << Lines()[0];
  win->ButtonPrintClick();
  ASSERT_FALSE(rp.boxes.shown.empty());
  EXPECT_EQ(rp.boxes.shown.back().text, "No matching data was found to Print.");
  EXPECT_EQ(rp.boxes.shown.back().caption, "Error");
}

// Keyboard users pick a line with the arrow keys and copy it at once: the
// line the cursor reached is the one copied, with no question about all.
TEST_F(MainWinDialogs, ArrowKeysChooseTheLineThatAltOCopies) {
  ASSERT_TRUE(Start());
  win->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
  Type(win->SearchFirstEdit, "841");
  ASSERT_EQ(Lines().size(), 3u);
  win->AnswerBox->setFocus(Qt::TabFocusReason);
  QTest::keyClick(win->AnswerBox, Qt::Key_Down);
  QTest::keyClick(win->AnswerBox, Qt::Key_Down);
  testing::WhenModal<TCopyOrPrint>(timers, [&](TCopyOrPrint& d) {
    d.FormatList->setCurrentRow(0);  // "[CITY], [STATE] [ZIP]"
    d.PrintButton->click();
  });
  QTest::keyClick(win->windowHandle(), Qt::Key_O, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !rp.clipboard.contents.empty() || !rp.boxes.shown.empty(); }));
  EXPECT_TRUE(rp.boxes.shown.empty()) << rp.boxes.shown.front().text;
  EXPECT_EQ(rp.clipboard.contents, "Salt Lake City, UT 84111\n");
}

}  // namespace
}  // namespace orvex
