/*
 * Drives the two hot key dialogs as widgets. TMyHotKeys lists every slot and opens TModHotKeys for
 * the chosen slot through Modify, Enter or a double click. TModHotKeys edits that one slot: it
 * writes to the fixture's settings on Update or Remove and opens TModifyFormats from its own
 * Modify button. WhenModal registers a handler before the click that opens a modal dialog, so the
 * handler can act inside the dialog and close it. The recording members capture message boxes,
 * help calls and hook calls, and flags such as hotKeyListOpen are expected to be true only while
 * their dialog is shown.
 */
#include "mainwin/hotkey_dialogs.h"
#include "paste/hotkey_dialog_model.h"

#include <QAbstractItemView>
#include <functional>
#include <QComboBox>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/dialog_fixture.h"
#include "formats/modify_formats_dialog.h"

namespace orvex {
namespace {

// Takes settings, ctx, recording, the open flags and WhenModal from testing::DialogTest; each test
// starts from that fixture's settings.
class HotKeyDialogs : public testing::DialogTest {};

TEST_F(HotKeyDialogs, ListShowsEverySlotAndClosingHandsTheSlotsToTheHooks) {
  settings.HotKeyInUse[2] = true;
  settings.HotKeyName[2] = "Address";
  TMyHotKeys d(ctx, nullptr);
  d.show();
  EXPECT_TRUE(hotKeyListOpen);
  EXPECT_EQ(d.windowTitle(), "Hot Key Setup");
  EXPECT_EQ(d.TitleLabel->text(), "Keyboard Shortcuts");
  ASSERT_EQ(d.KeyList->count(), 82);
  EXPECT_EQ(d.KeyList->item(2)->text(), "Ctrl+Shift+C  (Address)");
  EXPECT_EQ(d.KeyList->item(28)->text(), "Ctrl+Alt+C  (Not in Use)");
  EXPECT_TRUE(QFontInfo(d.KeyList->font()).fixedPitch());

  // This slot changes after the list has opened, so the keys passed to the hooks must be read when
  // the list closes, not when it opens.
  settings.HotKeyInUse[81] = true;  // as an edit would have done
  EXPECT_EQ(recording.hooks.setKeysCalls, 0);
  d.close();
  EXPECT_FALSE(hotKeyListOpen);
  // Closing passes the keys over exactly once: keys holds 1 for each slot in use, here 2 and 81,
  // and 0 for every other slot.
  ASSERT_EQ(recording.hooks.setKeysCalls, 1);
  std::array<std::uint8_t, 82> expected{};
  expected[2] = expected[81] = 1;
  EXPECT_EQ(recording.hooks.keys, expected);
  EXPECT_EQ(recording.hooks.names[2], "Address") << "desktops that list the shortcuts show the slot's name";
}

TEST_F(HotKeyDialogs, ModifyWithoutASelectionOpensNothing) {
  TMyHotKeys d(ctx, nullptr);
  d.show();
  d.KeyList->clearSelection();  // as Ctrl+click on the selected line leaves it
  d.ModifyButton->click();
  ASSERT_EQ(recording.boxes.shown.size(), 1u);
  EXPECT_EQ(recording.boxes.shown[0].text, "No hot key selected.  Please select one.");
  EXPECT_EQ(recording.boxes.shown[0].caption, "Error");
  // The error box takes the editor's place; the editor is not opened without a chosen slot.
  EXPECT_FALSE(hotKeyEditOpen);
}

// The line that looks chosen is the one Modify, Enter and a double click
// open, from the moment the list shows.
TEST_F(HotKeyDialogs, TheHighlightedLineIsTheSelectedOneAndEnterModifiesIt) {
  TMyHotKeys d(ctx, nullptr);
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  d.KeyList->setFocus();
  // Row 0 is current and selected as soon as the list shows, with no click needed.
  EXPECT_EQ(d.KeyList->currentRow(), 0);
  EXPECT_TRUE(d.KeyList->item(0)->isSelected());

  struct Step {
    const char* name;
    std::function<void()> act;
    int slot;
  };
  // The steps run in order on the same list: the keypad Enter step depends on the earlier Down
  // keys having left row 2 chosen.
  const Step steps[] = {
      {"Modify on the first showing", [&] { d.ModifyButton->click(); }, 0},
      {"Enter after two Down keys",
       [&] {
         QTest::keyClick(d.KeyList, Qt::Key_Down);
         QTest::keyClick(d.KeyList, Qt::Key_Down);
         QTest::keyClick(d.KeyList, Qt::Key_Return);
       },
       2},
      {"keypad Enter on the same line", [&] { QTest::keyClick(d.KeyList, Qt::Key_Enter, Qt::KeypadModifier); }, 2},
      {"double click on a line",
       [&] {
         const QRect r = d.KeyList->visualItemRect(d.KeyList->item(4));
         // The single click first makes row 4 current, so the double click opens that row.
         QTest::mouseClick(d.KeyList->viewport(), Qt::LeftButton, {}, r.center());
         QTest::mouseDClick(d.KeyList->viewport(), Qt::LeftButton, {}, r.center());
       },
       4},
  };
  for (const Step& step : steps) {
    int opened = 0, slot = -1;
    // Registered again for each step; the handler records the slot the editor opened for and
    // cancels, so the step's action can return.
    WhenModal<TModHotKeys>([&](TModHotKeys& e) {
      ++opened;
      slot = e.HotKeyIndex;
      e.CancelButton->click();
    });
    step.act();
    EXPECT_EQ(opened, 1) << step.name;
    EXPECT_EQ(slot, step.slot) << step.name;
    EXPECT_TRUE(recording.boxes.shown.empty()) << step.name;
    // Cancelling the editor must leave the opened row selected.
    EXPECT_TRUE(d.KeyList->item(step.slot)->isSelected()) << step.name << ": the line stays chosen";
  }
}

TEST_F(HotKeyDialogs, UpdateThroughTheEditorRefreshesTheListLine) {
  TMyHotKeys d(ctx, nullptr);
  d.show();
  // Row 27 is Ctrl+Alt+B, because the 26 Ctrl+Shift slots come before the Ctrl+Alt ones.
  d.KeyList->setCurrentRow(27);
  WhenModal<TModHotKeys>([&](TModHotKeys& e) {
    EXPECT_TRUE(hotKeyEditOpen);
    EXPECT_EQ(e.windowTitle(), "Modify Hot Key");
    EXPECT_EQ(e.HotKeyLabel->text(), "Ctrl+Alt+B");
    EXPECT_EQ(e.HotKeyIndex, 27);
    EXPECT_TRUE(e.FromProgram->isChecked());
    EXPECT_TRUE(e.IntoProgram->isChecked());
    // The editor lists all 11 of the formats in the fixture's settings.
    EXPECT_EQ(e.FormatList->count(), 11);
    e.FromKeyIn->setChecked(true);
    e.IntoClipboard->setChecked(true);
    e.FormatList->setEditText("[ZIP] typed here");
    e.UpdateButton->click();  // with an empty nickname
  });
  d.ModifyButton->click();
  EXPECT_FALSE(hotKeyEditOpen);
  EXPECT_EQ(d.KeyList->item(27)->text(), "Ctrl+Alt+B  ()");
  EXPECT_EQ(d.KeyList->currentRow(), 27);
  EXPECT_TRUE(settings.HotKeyInUse[27]);
  // FromKeyIn is stored as Source 3 and IntoClipboard as Dest 2.
  EXPECT_EQ(settings.HotKeySource[27], 3);
  EXPECT_EQ(settings.HotKeyDest[27], 2);
  EXPECT_EQ(settings.HotKeyFormat[27], "[ZIP] typed here");
  EXPECT_EQ(settings.ZipFormats.size(), 11u);  // a typed format stays the slot's own
}

TEST_F(HotKeyDialogs, EditorShowsTheSlotAndRemoveOrCancelBehave) {
  settings.HotKeyInUse[10] = true;
  settings.HotKeyName[10] = std::string(45, 'n');  // longer than can be typed
  settings.HotKeySource[10] = 2;
  settings.HotKeyDest[10] = 9;  // no button for it
  settings.HotKeyFormat[10] = "<BACKTAB>[CITY]";
  {
    TModHotKeys e(ctx, nullptr);
    e.HotKeyIndex = 10;
    e.show();
    EXPECT_EQ(e.NickName->text().size(), 45);
    EXPECT_TRUE(e.FromClipboard->isChecked());
    EXPECT_FALSE(e.IntoProgram->isChecked() || e.IntoClipboard->isChecked() || e.IntoDisplay->isChecked());
    EXPECT_EQ(e.FormatList->currentText(), "<BACKTAB>[CITY]");
    e.NickName->end(false);
    // Text set by the program can be longer than the typing limit, but keystrokes cannot make it
    // longer.
    QTest::keyClicks(e.NickName, "xx");  // no room to grow
    EXPECT_EQ(e.NickName->text().size(), 45);
    QTest::keyClick(e.NickName, Qt::Key_Backspace);
    EXPECT_EQ(e.NickName->text().size(), 44);  // shortening is fine
    e.NickName->setText("");
    QTest::keyClicks(e.NickName, QString(44, 'a'));
    // Typed from empty, only 40 of the 44 characters are accepted, yet a stored 45-character name
    // still shows in full.
    EXPECT_EQ(e.NickName->text().size(), 40);
    e.CancelButton->click();
    EXPECT_FALSE(hotKeyEditOpen);
  }
  // Cancel writes nothing back to the settings.
  EXPECT_EQ(settings.HotKeyName[10], std::string(45, 'n'));

  TModHotKeys e(ctx, nullptr);
  e.HotKeyIndex = 10;
  e.show();
  e.RemoveButton->click();
  EXPECT_FALSE(settings.HotKeyInUse[10]);
  EXPECT_EQ(settings.HotKeyName[10], "");
  EXPECT_EQ(settings.HotKeySource[10], 1);
  // Remove clears the name and resets Source and Dest to 1, matching RemoveHotKey in the model
  // test.
  EXPECT_EQ(settings.HotKeyDest[10], 1);

  TModHotKeys again(ctx, nullptr);
  again.HotKeyIndex = 10;
  again.show();
  EXPECT_EQ(again.FormatList->currentText(), "<BACKTAB>[CITY]");  // the format survives Remove
  again.HelpButton->click();
  ASSERT_EQ(recording.help.calls.size(), 1u);
  EXPECT_EQ(recording.help.calls[0].keyword, "Modifying Hot Keys");
}

// A slot without a format starts on the first of the list; Update refuses
// an empty format with a message and stores nothing.
TEST_F(HotKeyDialogs, OutputFormatStartsOnTheFirstAndMayNotBeEmpty) {
  TModHotKeys e(ctx, nullptr);
  e.HotKeyIndex = 25;
  e.show();
  // Slot 25 has no stored format, so the box starts on the first entry of the list.
  EXPECT_EQ(e.FormatList->currentText(), "[CITY], [STATE] [ZIP]");
  e.FormatList->setEditText("");
  e.UpdateButton->click();
  ASSERT_EQ(recording.boxes.shown.size(), 1u);
  EXPECT_EQ(recording.boxes.shown[0].text, NoOutputFormatError);
  // The refused Update leaves the editor open, so a format can still be chosen and Update pressed
  // again.
  EXPECT_TRUE(e.isVisible());
  EXPECT_FALSE(settings.HotKeyInUse[25]);
  // Index 2 is the third format of the default list.
  e.FormatList->setCurrentIndex(2);
  e.UpdateButton->click();
  EXPECT_TRUE(settings.HotKeyInUse[25]);
  EXPECT_EQ(settings.HotKeyFormat[25], "[CITY]<TAB>[STATE]<TAB>[ZIP]");
}

TEST_F(HotKeyDialogs, ModifyFormatsReloadsTheListAndKeepsTheText) {
  TModHotKeys e(ctx, nullptr);
  e.HotKeyIndex = 0;
  e.show();
  e.FormatList->setEditText("[STATE] typed");
  WhenModal<TModifyFormats>([&](TModifyFormats& f) {
    EXPECT_TRUE(formatsOpen);
    f.CurrentFormats->setCurrentRow(0);
    // Queues the Yes answer for the confirmation box that DeleteButton raises.
    recording.boxes.answers = {platform::BoxAnswer::Yes};
    f.DeleteButton->click();
    f.CloseButton->click();
  });
  e.ModifyButton->click();
  EXPECT_FALSE(formatsOpen);
  // Deleting the first format leaves 10 and the reloaded list starts with the former second entry,
  // while the typed text stays in the box.
  EXPECT_EQ(e.FormatList->count(), 10);
  EXPECT_EQ(e.FormatList->itemText(0), "[CITY]<CR>[STATE]<CR>[ZIP]");
  EXPECT_EQ(e.FormatList->currentText(), "[STATE] typed");
}

TEST_F(HotKeyDialogs, FormatBoxStoresExactlyWhatIsTyped) {
  // Each typed text begins like a format of the list; none may be completed.
  for (const char* typed : {"[CITY]", "[C", "<BACKTAB>", "[city]"}) {
    TModHotKeys e(ctx, nullptr);
    e.HotKeyIndex = 4;
    e.show();
    e.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    e.FormatList->lineEdit()->clear();
    QTest::mouseClick(e.FormatList->lineEdit(), Qt::LeftButton);  // into the box, as the user does
    ASSERT_TRUE(e.FormatList->lineEdit()->hasFocus());
    QTest::keyClicks(e.FormatList->lineEdit(), QString::fromLatin1(typed));
    // An editable combo box can complete typed text from its items. Each case checks that the text
    // stays exactly as typed, including the prefix "[C" and "[city]", which differs from a list
    // entry only in case.
    EXPECT_EQ(e.FormatList->currentText().toStdString(), typed);
    e.UpdateButton->click();
    EXPECT_EQ(settings.HotKeyFormat[4], typed);
  }
}

TEST_F(HotKeyDialogs, LongFormatsAreShownWhole) {
  const std::string wide = "[CITY], [STATE] [ZIP]<TAB>[COUNTY]<TAB>[AREA CODE]<TAB>[TIME ZONE]";
  std::string longest;
  while (longest.size() + 12 <= 255) longest += "<RIGHT ARROW>";
  settings.ZipFormats.push_back(wide);
  settings.ZipFormats.push_back(longest);
  // NumberOfFormats must count both additions, because only the counted entries are shown.
  settings.NumberOfFormats = static_cast<std::uint16_t>(settings.ZipFormats.size());
  TModHotKeys e(ctx, nullptr);
  e.HotKeyIndex = 0;
  e.show();
  ASSERT_EQ(e.FormatList->count(), 13);

  // The open list is wide enough for a format wider than the box.
  e.FormatList->showPopup();
  QAbstractItemView* list = e.FormatList->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  const int needed = list->fontMetrics().horizontalAdvance(QText(wide));
  EXPECT_GT(needed, e.FormatList->width());
  // The popup's viewport must fit the widest text with 8 pixels to spare, and its window must stay
  // within the available width of the screen.
  EXPECT_GE(list->viewport()->width(), needed + 8);
  EXPECT_LE(list->window()->width(), list->screen()->availableGeometry().width());
  e.FormatList->hidePopup();

  // One wider than the screen is whole in its tip, in the list and in the box.
  EXPECT_EQ(e.FormatList->itemData(12, Qt::ToolTipRole).toString(), QText(longest));
  EXPECT_EQ(e.FormatList->itemData(11, Qt::ToolTipRole).toString(), QText(wide));
  // The box's own tool tip follows its current text, both for a chosen item and for typed text.
  e.FormatList->setCurrentIndex(12);
  EXPECT_EQ(e.FormatList->toolTip(), QText(longest));
  e.FormatList->setEditText("[ZIP]");
  EXPECT_EQ(e.FormatList->toolTip(), "[ZIP]");
}

}  // namespace
}  // namespace orvex
