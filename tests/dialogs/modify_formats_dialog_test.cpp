/*
 * Exercises TModifyFormats as a widget. Its list shows the counted entries of settings.ZipFormats.
 * Token buttons and the Point menu build a format in the NewFormat box, Add appends that format to
 * the list, and Delete removes the chosen entry after a confirmation. Changes go back into the
 * settings whenever the dialog closes, whether by the close box or the Close button. Message boxes
 * and help calls are read from the fixture's recording, and box answers are queued in advance.
 */
#include "formats/modify_formats_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "dialogs/dialog_fixture.h"

namespace orvex {
namespace {

using platform::BoxAnswer;
using platform::BoxButtons;

class ModifyFormatsDialog : public testing::DialogTest {
 protected:
  // StdText converts the widget text to std::string, so results can be compared with plain
  // literals.
  std::string NewFormatText(TModifyFormats& d) { return StdText(d.NewFormat->toPlainText()); }
  std::vector<std::string> ListLines(TModifyFormats& d) {
    std::vector<std::string> lines;
    for (int i = 0; i < d.CurrentFormats->count(); ++i) lines.push_back(StdText(d.CurrentFormats->item(i)->text()));
    return lines;
  }
};

TEST_F(ModifyFormatsDialog, ShowsTheListScaledAndCentredAndKeepsItOnEveryClose) {
  settings.NumberOfFormats = 3;  // only the counted entries are shown
  ctx.ScreenScale = 1.6;
  ctx.ScreenWidth = 1024;
  ctx.ScreenHeight = 768;
  TModifyFormats d(ctx, nullptr);
  d.show();
  EXPECT_TRUE(formatsOpen);
  EXPECT_EQ(d.windowTitle(), "Modify Format");
  EXPECT_EQ(ListLines(d), (std::vector<std::string>{"[CITY], [STATE] [ZIP]", "[CITY]<CR>[STATE]<CR>[ZIP]",
                                                    "[CITY]<TAB>[STATE]<TAB>[ZIP]"}));
  // 960×704 is 600×440 scaled by 1.6, and (1024 − 960) / 2 and (768 − 704) / 2 both give the 32 of
  // the position.
  EXPECT_EQ(d.size(), QSize(960, 704));
  EXPECT_EQ(d.pos(), QPoint(32, 32));

  d.CurrentFormats->setCurrentRow(0);
  recording.boxes.answers = {BoxAnswer::Yes};
  d.DeleteButton->click();
  d.NewFormat->setPlainText("typed <TAB>");
  d.AddButton->click();
  d.close();  // the window's close box: no way to drop the changes
  EXPECT_FALSE(formatsOpen);
  // Only the three shown entries remain: the first was deleted, the typed one appended, and the
  // entries past NumberOfFormats are dropped.
  EXPECT_EQ(settings.ZipFormats, (std::vector<std::string>{"[CITY]<CR>[STATE]<CR>[ZIP]",
                                                           "[CITY]<TAB>[STATE]<TAB>[ZIP]", "typed <TAB>"}));
  EXPECT_EQ(settings.NumberOfFormats, 3);
}

// The Point button's menu offers the values of a distance question; its
// items add their tokens as the buttons do, and Undo takes them back.
TEST_F(ModifyFormatsDialog, PointMenuAddsTheCoordinateTokens) {
  TModifyFormats d(ctx, nullptr);
  d.show();
  const QList<QAction*> items = d.PointMenu->actions();
  // There is one item each for latitude, longitude and distance, as the expected text shows.
  ASSERT_EQ(items.size(), 3);
  d.ZipButton->click();
  for (QAction* a : items) {
    d.SpaceButton->click();
    a->trigger();
  }
  EXPECT_EQ(NewFormatText(d), "[ZIP] [LATITUDE] [LONGITUDE] [DISTANCE]");
  d.UndoButton->click();
  // Undo removes only the last token and leaves the space before it.
  EXPECT_EQ(NewFormatText(d), "[ZIP] [LATITUDE] [LONGITUDE] ");
  EXPECT_EQ(d.PointButton->menu(), d.PointMenu);
}

TEST_F(ModifyFormatsDialog, TokenButtonsBuildTheFormatAndReplaceTypedText) {
  TModifyFormats d(ctx, nullptr);
  d.show();
  for (auto* b : {d.CityButton, d.CommaButton, d.SpaceButton, d.StateButton, d.SpaceButton, d.ZipButton}) b->click();
  EXPECT_EQ(NewFormatText(d), "[CITY], [STATE] [ZIP]");
  d.UndoButton->click();
  EXPECT_EQ(NewFormatText(d), "[CITY], [STATE] ");

  // Typing then pressing a token: the typing is lost.
  d.NewFormat->moveCursor(QTextCursor::End);
  QTest::keyClicks(d.NewFormat, "xyz");
  EXPECT_EQ(NewFormatText(d), "[CITY], [STATE] xyz");
  d.ZipButton->click();
  // The token button rebuilds the box from its entries, so the typed xyz is lost and only [ZIP] is
  // added.
  EXPECT_EQ(NewFormatText(d), "[CITY], [STATE] [ZIP]");

  // Typing then Add Format: kept as typed; the next press starts afresh.
  QTest::keyClicks(d.NewFormat, " (home)");
  d.AddButton->click();
  EXPECT_EQ(ListLines(d).back(), "[CITY], [STATE] [ZIP] (home)");
  // The added line becomes the current row and the box is emptied.
  EXPECT_EQ(d.CurrentFormats->currentRow(), d.CurrentFormats->count() - 1);
  EXPECT_EQ(NewFormatText(d), "");
  d.TabButton->click();
  EXPECT_EQ(NewFormatText(d), "<TAB>");

  // Clear empties the box; with no entries Undo leaves typed text alone.
  d.ClearButton->click();
  EXPECT_EQ(NewFormatText(d), "");
  QTest::keyClicks(d.NewFormat, "abc");
  d.UndoButton->click();
  // Typed text is not an entry, so Undo has nothing to remove.
  EXPECT_EQ(NewFormatText(d), "abc");

  // An empty box adds an empty line.
  d.ClearButton->click();
  d.AddButton->click();
  EXPECT_EQ(ListLines(d).back(), "");
  EXPECT_TRUE(recording.boxes.shown.empty());
}

TEST_F(ModifyFormatsDialog, LimitsWarnAndLeaveTheFormatAsItWas) {
  TModifyFormats d(ctx, nullptr);
  d.show();
  for (int i = 0; i < 20; ++i) d.RightArrowButton->click();
  // Each press adds the 13-character <RIGHT ARROW>, so 19 presses make 247 characters. The 20th
  // press would reach 260 and is refused with the one warning.
  EXPECT_EQ(NewFormatText(d).size(), 247u);
  ASSERT_EQ(recording.boxes.shown.size(), 1u);
  EXPECT_EQ(recording.boxes.shown[0].text,
            "The maximum length of the format string has been reached.  The item has not been inserted.");
  EXPECT_EQ(recording.boxes.shown[0].caption, "Warning");
  EXPECT_EQ(recording.boxes.shown[0].owner, platform::BoxOwner::ActiveDialog);

  d.ClearButton->click();
  for (int i = 0; i < 52; ++i) d.CommaButton->click();
  // Each comma is one entry; the 52nd press is refused, which leaves 51.
  EXPECT_EQ(NewFormatText(d), std::string(51, ','));
  ASSERT_EQ(recording.boxes.shown.size(), 2u);
  EXPECT_EQ(recording.boxes.shown[1].text,
            "The maximum number of calculator entries has been made.  The item has not been inserted.");
  EXPECT_EQ(recording.boxes.shown[1].caption, "Warning");
}

TEST_F(ModifyFormatsDialog, AddStopsAtWhatTheSettingsFileKeeps) {
  // One below MaxZipFormats, so exactly one Add fits before the warning.
  settings.ZipFormats.assign(MaxZipFormats - 1, "[ZIP]");
  settings.NumberOfFormats = static_cast<std::uint16_t>(settings.ZipFormats.size());
  TModifyFormats d(ctx, nullptr);
  d.show();
  d.NewFormat->setPlainText("last one");
  d.AddButton->click();
  EXPECT_TRUE(recording.boxes.shown.empty());
  d.NewFormat->setPlainText("one too many");
  d.AddButton->click();
  ASSERT_EQ(recording.boxes.shown.size(), 1u);
  EXPECT_EQ(recording.boxes.shown[0].text, TooManyFormatsWarning);
  EXPECT_EQ(recording.boxes.shown[0].caption, "Warning");
  EXPECT_EQ(NewFormatText(d), "one too many");  // kept, to add after a delete
  d.close();
  EXPECT_EQ(settings.ZipFormats.size(), MaxZipFormats);
  EXPECT_EQ(settings.ZipFormats.back(), "last one");
  EXPECT_EQ(settings.NumberOfFormats, MaxZipFormats);
}

TEST_F(ModifyFormatsDialog, DeleteNeedsASelectionAndAConfirmation) {
  settings.HotKeyFormat[0] = "[CITY], [STATE] [ZIP]";
  TModifyFormats d(ctx, nullptr);
  d.show();
  d.DeleteButton->click();
  ASSERT_EQ(recording.boxes.shown.size(), 1u);
  EXPECT_EQ(recording.boxes.shown[0].text, "No format has been selected.  Please select one.");
  EXPECT_EQ(recording.boxes.shown[0].caption, "Error");

  d.CurrentFormats->setCurrentRow(0);
  // The first confirmation is answered No, which keeps all 11 formats, and the second is answered
  // Yes.
  recording.boxes.answers = {BoxAnswer::No, BoxAnswer::Yes};
  d.DeleteButton->click();
  EXPECT_EQ(d.CurrentFormats->count(), 11);
  d.DeleteButton->click();
  EXPECT_EQ(d.CurrentFormats->count(), 10);
  ASSERT_EQ(recording.boxes.shown.size(), 3u);
  EXPECT_EQ(recording.boxes.shown[1].text, "Are you sure you want to delete this format?");
  EXPECT_EQ(recording.boxes.shown[1].caption, "Confirm");
  EXPECT_EQ(recording.boxes.shown[1].buttons, BoxButtons::YesNo);
  d.CloseButton->click();
  EXPECT_EQ(settings.ZipFormats.front(), "[CITY]<CR>[STATE]<CR>[ZIP]");
  EXPECT_EQ(settings.HotKeyFormat[0], "[CITY], [STATE] [ZIP]");  // hot keys keep their own copy

  d.HelpButton->click();
  ASSERT_EQ(recording.help.calls.size(), 1u);
  EXPECT_EQ(recording.help.calls[0].keyword, "Pasting Formats");
  EXPECT_EQ(recording.help.calls[0].helpFile, "/opt/orvex/ORVEX.HLP");
}

TEST_F(ModifyFormatsDialog, NewFormatStaysOneLine) {
  TModifyFormats d(ctx, nullptr);
  d.show();
  QTest::keyClicks(d.NewFormat, "[CITY]");
  QTest::keyClick(d.NewFormat, Qt::Key_Return);
  QApplication::clipboard()->setText("\r\n[ZIP]\n");
  d.NewFormat->paste();
  d.AddButton->click();
  // The Return key and the pasted line breaks are all dropped, so the two tokens join on one line.
  EXPECT_EQ(ListLines(d).back(), "[CITY][ZIP]");
}

}  // namespace
}  // namespace orvex
