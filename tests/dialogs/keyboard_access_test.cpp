// Every dialog as keyboard and screen-reader users meet it: each control the
// Tab key reaches is named after its caption, each Alt letter leads to one
// control, and Tab enters a radio button group at its checked button.
#include <QAccessible>
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <memory>

#include "dialogs/dialog_fixture.h"
#include "dialogs/recording_effects.h"
#include "formats/modify_formats_dialog.h"
#include "help/about_box.h"
#include "mainwin/hotkey_dialogs.h"
#include "mainwin/zip_entry.h"
#include "print/copy_or_print_dialog.h"
#include "settings/preferences_dialog.h"
#include "settings/time_zone_dialog.h"
#include "support/datadir_builder.h"
#include "support/keyboard_checks.h"

namespace orvex {
namespace {

QString NameOf(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }

class DialogKeyboard : public testing::DialogTest {
 protected:
  testing::RecordingEffects effects;
  testing::TempDir dir;
  PostalData data{dir.path()};
  QPrinter printer{QPrinter::HighResolution};
  std::string pasteZip;
  bool zipEntryOpen = false, aboutOpen = false;
};

TEST_F(DialogKeyboard, EveryDialogNamesItsControlsAndGivesEachLetterOnce) {
  settings.HotKeyInUse[0] = true;
  settings.HotKeyName[0] = "Work";
  settings.HotKeyFormat[0] = "[CITY], [STATE] [ZIP]";
  struct Name {
    const char* control;  // object name
    const char* name;
  };
  struct Case {
    const char* dialog;
    std::function<std::unique_ptr<QDialog>()> make;
    std::vector<Name> names;  // controls whose name comes from a caption that is no part of them
  };
  auto copyOrPrint = [&](bool print) {
    auto d = std::make_unique<TCopyOrPrint>(ctx, data, std::vector<TOutputLine>{}, printer, nullptr);
    d->PrintMode = print;
    return d;
  };
  const Case cases[] = {
      {"Preferences", [&] { return std::make_unique<TPreferences>(ctx, effects, nullptr); }, {}},
      {"Time Zone", [&] { return std::make_unique<TSetTimeZone>(ctx, nullptr); }, {{"TZone", "Your Time Zone"}}},
      {"Hot Key Setup", [&] { return std::make_unique<TMyHotKeys>(ctx, nullptr); },
       {{"KeyList", "Keyboard Shortcuts"}}},
      {"Modify Hot Key", [&] { return std::make_unique<TModHotKeys>(ctx, nullptr); },
       {{"NickName", "Nickname"}, {"FormatList", "Output Format"}}},
      {"Modify Format", [&] { return std::make_unique<TModifyFormats>(ctx, nullptr); },
       {{"CurrentFormats", "Current Formats"}, {"NewFormat", "Create New Format"}}},
      {"Copy", [&] { return copyOrPrint(false); }, {{"FormatList", "Output Formats"}}},
      {"Print", [&] { return copyOrPrint(true); },
       {{"FormatList", "Output Formats"}, {"PrintFont", "Current Print Font"}}},
      {"Zip Entry",
       [&] { return std::make_unique<TMyZipEntry>(nullptr, pasteZip, zipEntryOpen, 1.0, 640, 480); },
       {{"ZipCode", "Zip Code"}}},
      {"About", [&] { return std::make_unique<TAboutBox>(nullptr, aboutOpen, 1.0, 640, 480); }, {}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QDialog> d = c.make();
    d->show();
    // Contents in every box and a current line in every list, so that a
    // control named after what it holds shows.
    for (QLineEdit* e : d->findChildren<QLineEdit*>())
      if (e->text().isEmpty() && !e->isReadOnly()) QTest::keyClicks(e, "84");
    for (QPlainTextEdit* e : d->findChildren<QPlainTextEdit*>()) e->setPlainText("[ZIP]");
    for (QListWidget* l : d->findChildren<QListWidget*>())
      if (l->count() > 0) l->setCurrentRow(0);
    if (!d->isVisible()) continue;  // the ZIP entry closes itself only on five digits

    const auto unnamed = testing::UnnamedControls(d.get());
    EXPECT_TRUE(unnamed.empty()) << c.dialog << ": " << ::testing::PrintToString(unnamed);
    const auto shared = testing::SharedAltLetters(d.get());
    EXPECT_TRUE(shared.empty()) << c.dialog << ": " << ::testing::PrintToString(shared);
    const auto bare = testing::ButtonsWithoutLetter(d.get());
    EXPECT_TRUE(bare.empty()) << c.dialog << ": " << ::testing::PrintToString(bare);
    for (const Name& n : c.names) {
      auto* w = d->findChild<QWidget*>(QString::fromLatin1(n.control));
      ASSERT_NE(w, nullptr) << c.dialog << ": " << n.control;
      EXPECT_EQ(NameOf(w), QString::fromLatin1(n.name)) << c.dialog << ": " << n.control;
    }
    d->reject();
  }
}

// The letters that clashed or were missing, each now leading to its control
// (a button's letter clicks it after a short press animation).
TEST_F(DialogKeyboard, ChangedLettersReachTheirControls) {
  {
    TPreferences d(ctx, effects, nullptr);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.OnTop->setChecked(true);
    QTest::keyClick(&d, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.Normal->isChecked(); })) << "Alt+N chooses Normal";
    const bool counties = d.CapCounties->isChecked();
    QTest::keyClick(&d, Qt::Key_W, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.CapCounties->isChecked() != counties; }))
        << "Alt+W ticks the counties box";
  }
  TModifyFormats f(ctx, nullptr);
  f.show();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  QTest::keyClick(&f, Qt::Key_L, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !recording.help.calls.empty(); })) << "Alt+L is Help";
  EXPECT_EQ(recording.help.calls[0].keyword, "Pasting Formats");
  QTest::keyClick(&f, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.NewFormat->toPlainText() == "[LONG STATE]"; }))
      << "Alt+N is Long State";
}

TEST_F(DialogKeyboard, TabEntersARadioGroupAtItsCheckedButton) {
  settings.ShowMethod = 1;  // In System Tray
  TPreferences d(ctx, effects, nullptr);
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  d.CapStates->setFocus(Qt::TabFocusReason);
  QTest::keyClick(d.CapStates, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), d.SysTray);
  QTest::keyClick(d.SysTray, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), d.UseMouse);
  QTest::keyClick(d.UseMouse, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), d.SysTray);
  // Checked by the program rather than the user, the stop moves along.
  d.OnTop->setChecked(true);
  d.CapStates->setFocus(Qt::TabFocusReason);
  QTest::keyClick(d.CapStates, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), d.OnTop);
}

}  // namespace
}  // namespace orvex
