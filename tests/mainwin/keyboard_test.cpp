// The main window as keyboard and screen-reader users meet it: what each
// control is called, which Alt letters lead where, how the answer list
// selects from the keyboard, and where Tab enters the radio button groups.
#include <QAccessible>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <set>

#include "main_win_fixture.h"
#include "support/keyboard_checks.h"

namespace orvex {
namespace {

using orvex::testing::ButtonsWithoutLetter;
using orvex::testing::SharedAltLetters;
using orvex::testing::SharedMenuLetters;
using orvex::testing::UnnamedControls;

QString NameOf(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }

class MainWinKeyboard : public MainWinTest {
 protected:
  void StartActive(const std::string& ini = "") {
    WriteIni("[Preferences]\r\nShow Current Time=No\r\n" + ini);
    ASSERT_TRUE(Start());
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
  }
  std::set<int> Selected() const {
    std::set<int> rows;
    for (int i = 0; i < win->AnswerBox->count(); ++i)
      if (win->AnswerBox->item(i)->isSelected()) rows.insert(i);
    return rows;
  }
};

// Every mode with its answer area open: each control Tab reaches has a role
// and a name of its own; the search box is named after the mode's caption,
// the drop-down lists after what they choose, never after their entry.
TEST_F(MainWinKeyboard, EveryControlIsNamedInEveryMode) {
  StartActive();
  struct Mode {
    QRadioButton* button;
    const char* caption;
    std::function<void()> fill;
  };
  const Mode modes[] = {
      {win->SearchZip, "Zip Code", [&] { Type(win->SearchFirstEdit, "841"); }},
      {win->SearchCity, "City",
       [&] {
         win->SingleState->setChecked(true);
         win->StateCombo->setCurrentText("UT");
         Type(win->SearchFirstEdit, "Sal");
       }},
      {win->SearchState, "State",
       [&] {
         Type(win->SearchFirstCombo->lineEdit(), "ut");
         Type(win->SearchSecondEdit, "Sa");
       }},
      {win->SearchCounty, "County", [&] { Type(win->SearchFirstEdit, "Sal"); }},
      {win->SearchArea, "Area Code", [&] { Type(win->SearchFirstEdit, "801"); }},
  };
  for (const Mode& m : modes) {
    m.button->setChecked(true);
    m.fill();
    ASSERT_TRUE(win->AnswerBox->isVisible()) << m.caption;
    ASSERT_GT(win->AnswerBox->count(), 0) << m.caption;
    win->AnswerBox->setCurrentRow(0);
    const auto unnamed = UnnamedControls(win.get());
    EXPECT_TRUE(unnamed.empty()) << m.caption << ": " << ::testing::PrintToString(unnamed);
    QWidget* input = win->SearchMode == 3 ? static_cast<QWidget*>(win->SearchFirstCombo) : win->SearchFirstEdit;
    EXPECT_EQ(NameOf(input), m.caption);
    EXPECT_EQ(NameOf(win->AnswerBox), win->AnswerBoxLabel->text()) << m.caption;
    const auto shared = SharedAltLetters(win.get());
    EXPECT_TRUE(shared.empty()) << m.caption << ": " << ::testing::PrintToString(shared);
    const auto bare = ButtonsWithoutLetter(win.get());
    EXPECT_TRUE(bare.empty()) << m.caption << ": " << ::testing::PrintToString(bare);
  }
  EXPECT_EQ(NameOf(win->StateCombo), "Single State");
  EXPECT_EQ(NameOf(win->SearchSecondEdit), "City");
}

TEST_F(MainWinKeyboard, EachMenuGivesEveryLetterOnce) {
  StartActive();
  std::vector<QMenu*> menus{win->MyPopUp};
  for (QAction* a : win->menuBar()->actions()) menus.push_back(a->menu());
  while (!menus.empty()) {
    QMenu* m = menus.back();
    menus.pop_back();
    const auto shared = SharedMenuLetters(m);
    EXPECT_TRUE(shared.empty()) << m->objectName().toStdString() << ": " << ::testing::PrintToString(shared);
    for (QAction* a : m->actions())
      if (a->menu()) menus.push_back(a->menu());
  }
}

// The arrow keys select as they move (the list keeps several lines chosen
// at once), in both ways of selecting; the mouse keeps its own ways.
TEST_F(MainWinKeyboard, AnswerListSelectsAsTheCursorMoves) {
  StartActive("[Misc]\r\nLast Search=4\r\n");
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods = {};
  };
  const Key down{Qt::Key_Down}, up{Qt::Key_Up}, space{Qt::Key_Space};
  const Key shiftDown{Qt::Key_Down, Qt::ShiftModifier}, ctrlDown{Qt::Key_Down, Qt::ControlModifier};
  const Key end{Qt::Key_End}, shiftHome{Qt::Key_Home, Qt::ShiftModifier};
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::set<int> selected;
    int current;
  };
  // Each case starts as Tab into the list leaves it: the cursor on the first
  // line, nothing chosen yet.
  const Case cases[] = {
      {"Down selects the line it reaches alone", {down, down}, {2}, 2},
      {"Up as well", {down, down, up}, {1}, 1},
      {"Shift extends from where the cursor was", {down, shiftDown, shiftDown}, {1, 2, 3}, 3},
      {"Shift+Home extends to the top", {end, shiftHome}, {0, 1, 2, 3}, 0},
      {"Ctrl moves without selecting", {down, ctrlDown, ctrlDown}, {1}, 3},
      {"Space adds the line the cursor is on", {down, ctrlDown, ctrlDown, space}, {1, 3}, 3},
      {"Space again takes it out", {down, ctrlDown, space, space}, {1}, 2},
      {"Space alone chooses the first line", {space}, {0}, 0},
  };
  for (const bool range : {false, true}) {
    win->RangeSelect->setChecked(false);
    Retype(win->SearchFirstEdit, "Salt");
    ASSERT_EQ(Lines().size(), 4u) << ::testing::PrintToString(Lines());
    win->RangeSelect->setChecked(range);
    for (const Case& c : cases) {
      win->AnswerBox->clearSelection();
      win->AnswerBox->selectionModel()->setCurrentIndex(win->AnswerBox->model()->index(0, 0),
                                                         QItemSelectionModel::NoUpdate);
      win->AnswerBox->setFocus(Qt::TabFocusReason);
      for (const Key& k : c.keys) QTest::keyClick(win->AnswerBox, k.key, k.mods);
      EXPECT_EQ(Selected(), c.selected) << c.name << (range ? " (range selecting)" : "");
      EXPECT_EQ(win->AnswerBox->currentRow(), c.current) << c.name << (range ? " (range selecting)" : "");
    }
  }

  // The mouse: a click adds a line without range selecting, and chooses it
  // alone with it.
  for (const bool range : {false, true}) {
    win->RangeSelect->setChecked(range);
    win->AnswerBox->clearSelection();
    for (int row : {0, 2}) {
      const QRect r = win->AnswerBox->visualItemRect(win->AnswerBox->item(row));
      QTest::mouseClick(win->AnswerBox->viewport(), Qt::LeftButton, {}, r.center());
    }
    const std::set<int> expected = range ? std::set<int>{2} : std::set<int>{0, 2};
    EXPECT_EQ(Selected(), expected) << (range ? "range selecting" : "");
  }
}

// Tab and Shift+Tab enter a group of radio buttons at its checked one, not
// at its first: a screen reader then says the mode in force, and Space or an
// arrow key does not change it by accident.
TEST_F(MainWinKeyboard, TabEntersTheSearchModesAtTheCheckedOne) {
  StartActive("[Misc]\r\nLast Search=2\r\nAll State=No\r\n");
  ASSERT_TRUE(win->SearchCity->isChecked());
  ASSERT_TRUE(win->SearchFirstEdit->hasFocus());
  QTest::keyClick(win->SearchFirstEdit, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), win->SearchCity);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), win->SearchFirstEdit);
  QTest::keyClick(win->SearchFirstEdit, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), win->SingleState) << "the state choice is entered at its checked one too";

  // A mode chosen by its Alt letter moves the Tab stop with it.
  QTest::keyClick(win->windowHandle(), Qt::Key_A, Qt::AltModifier);
  ASSERT_TRUE(win->SearchArea->isChecked());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), win->SearchArea);
  // The arrow keys still go through the modes, checking as they go.
  QTest::keyClick(win->SearchArea, Qt::Key_Left);
  EXPECT_TRUE(win->SearchCounty->isChecked());
}

}  // namespace
}  // namespace orvex
