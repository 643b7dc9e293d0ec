// The main window as keyboard and screen-reader users meet it: what each
// control is called, which Alt letters lead where, how the answer list
// selects from the keyboard, and where Tab enters the radio button groups.
#include <QAccessible>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <optional>
#include <set>
#include <utility>
#include <vector>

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
    for (int i = 0; i < Rows(); ++i)
      if (IsSelected(i)) rows.insert(i);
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
    ASSERT_GT(Rows(), 0) << m.caption;
    win->AnswerBox->setCurrentIndex(Row(0));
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

// A screen reader reads the lines the list shows after each search, however
// many there are. Its view of the list is made anew for each search, as the
// model's reset makes it when a screen reader listens (which the offscreen
// platform cannot).
TEST_F(MainWinKeyboard, ScreenReadersReadTheLinesOfEachSearch) {
  StartActive();
  const auto readOut = [&] {
    if (QAccessibleInterface* stale = QAccessible::queryAccessibleInterface(win->AnswerBox))
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(stale));
    std::vector<std::string> out;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(win->AnswerBox);
    if (!list || !list->tableInterface()) return out;
    QAccessibleTableInterface* table = list->tableInterface();
    for (int r = 0; r < table->rowCount(); ++r) out.push_back(table->cellAt(r, 0)->text(QAccessible::Name).toStdString());
    return out;
  };
  for (const char* input : {"841", "84", "849", "84101"}) {
    Retype(win->SearchFirstEdit, input);
    ASSERT_FALSE(Lines().empty()) << input;
    EXPECT_EQ(readOut(), Lines()) << input;
  }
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
      win->AnswerBox->selectionModel()->setCurrentIndex(Row(0), QItemSelectionModel::NoUpdate);
      win->AnswerBox->setFocus(Qt::TabFocusReason);
      for (const Key& k : c.keys) QTest::keyClick(win->AnswerBox, k.key, k.mods);
      EXPECT_EQ(Selected(), c.selected) << c.name << (range ? " (range selecting)" : "");
      EXPECT_EQ(win->AnswerBox->currentIndex().row(), c.current) << c.name << (range ? " (range selecting)" : "");
    }
  }

  // The mouse: a click adds a line without range selecting, and chooses it
  // alone with it.
  for (const bool range : {false, true}) {
    win->RangeSelect->setChecked(range);
    win->AnswerBox->clearSelection();
    for (int row : {0, 2}) ClickRow(row);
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

namespace orvex {
namespace {

// Takes the window system's key presses and releases as they are read and
// hands copies back later, posted, as Qt's accessibility bridge does while
// the accessibility registry decides whether a listener keeps each key. The
// shortcut pass of a press is not held: it runs as the key is read. On a busy
// machine a whole batch of keys is read before the first answer comes back.
class HeldKeys : public QObject {
 public:
  HeldKeys() { qApp->installEventFilter(this); }
  ~HeldKeys() override {
    qApp->removeEventFilter(this);
    for (auto& k : held_) delete k.second;
  }
  void HandBack() {
    for (auto& k : held_)
      if (k.first) QCoreApplication::postEvent(k.first, std::exchange(k.second, nullptr));
    held_.clear();
    QCoreApplication::sendPostedEvents();
  }

 protected:
  bool eventFilter(QObject* target, QEvent* e) override {
    if ((e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) || !e->spontaneous()) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    held_.emplace_back(target, new QKeyEvent(k->type(), k->key(), k->modifiers(), k->nativeScanCode(),
                                             k->nativeVirtualKey(), k->nativeModifiers(), k->text(),
                                             k->isAutoRepeat(), k->count()));
    return true;
  }

 private:
  std::vector<std::pair<QPointer<QObject>, QKeyEvent*>> held_;
};

// A mode's Alt letter and the text typed right behind it, all read before
// any key comes back, with the keys of the combination released in either
// order: the Alt release ends a combination, so the menu bar stays out of its
// keyboard mode and the text lands in the new mode's box.
TEST_F(MainWinKeyboard, ModeLetterWithTextTypedAheadWhileKeysAreHeld) {
  StartActive("[Misc]\r\nLast Search=1\r\n");
  QWindow* const window = win->windowHandle();
  const struct {
    Qt::Key letter;
    int mode;
    const char* typed;
    const char* expected;
  } cases[] = {{Qt::Key_I, 2, "salt", "salt"}, {Qt::Key_U, 4, "den", "den"}, {Qt::Key_A, 5, "801", "801"},
               {Qt::Key_S, 3, "u", "U"}, {Qt::Key_Z, 1, "841", "841"}};
  for (const bool altUpFirst : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.typed) + (altUpFirst ? ", Alt released before the letter" : ""));
      {
        HeldKeys held;
        QTest::keyPress(window, c.letter, Qt::AltModifier);  // Alt, then the letter
        if (altUpFirst) {
          QTest::keyRelease(window, Qt::Key_Alt);
          QTest::keyRelease(window, c.letter);
        } else {
          QTest::keyRelease(window, c.letter, Qt::AltModifier);  // the letter, then Alt
        }
        for (const char* p = c.typed; *p; ++p) QTest::keyClick(window, *p);
        held.HandBack();
      }
      EXPECT_EQ(win->menuBar()->activeAction(), nullptr) << "the menu bar went into its keyboard mode";
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
      EXPECT_EQ(win->SearchMode, c.mode);
      QWidget* const box = c.mode == 3 ? static_cast<QWidget*>(win->SearchFirstCombo) : win->SearchFirstEdit;
      EXPECT_TRUE(box->hasFocus());
      const QString text = c.mode == 3 ? win->SearchFirstCombo->currentText() : win->SearchFirstEdit->text();
      EXPECT_EQ(text.toStdString(), c.expected);
      if (win->menuBar()->activeAction() || QApplication::activePopupWidget()) {
        QTest::keyClick(window, Qt::Key_Escape);  // out of the menus for the next case
        QTest::keyClick(window, Qt::Key_Escape);
      }
    }
  }
}

// Alt pressed and released alone still puts the menu bar into its keyboard
// mode, and Alt with a menu's letter still opens that menu, whether the keys
// come straight or held and handed back.
TEST_F(MainWinKeyboard, LoneAltAndMenuLettersStillReachTheMenuBar) {
  StartActive();
  QWindow* const window = win->windowHandle();
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "straight");
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
      std::optional<HeldKeys> hold;
      if (held) hold.emplace();
      QTest::keyClick(window, key, mods);
      if (hold) hold->HandBack();
    };
    press(Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(win->menuBar()->activeAction(), win->MenuFile->menuAction());
    EXPECT_TRUE(win->menuBar()->hasFocus());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(win->menuBar()->activeAction(), nullptr);
    EXPECT_TRUE(win->SearchFirstEdit->hasFocus()) << "Escape gives the box its focus back";

    press(Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), win->MenuTools);
    if (QWidget* menu = QApplication::activePopupWidget()) QTest::keyClick(menu, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
}

}  // namespace
}  // namespace orvex
