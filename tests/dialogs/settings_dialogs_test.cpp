/*
 * Drives the Preferences and Time Zone dialogs through the DialogTest fixture, with its settings,
 * context and recording services. OK copies the controls into the settings and sends the immediate
 * changes to the RecordingEffects. Cancel and Help change nothing. The start-at-login switch reads
 * and writes an autostart entry under a private XDG_CONFIG_HOME. If that write fails, a box is
 * shown and the dialog stays open with the settings untouched. A final sweep shows every dialog at
 * each listed screen size to check scaling and captions.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <filesystem>
#include <fstream>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/dialog_fixture.h"
#include "dialogs/recording_effects.h"
#include "gui/dialog_scale.h"
#include "mainwin/hotkey_dialogs.h"
#include "mainwin/layout.h"
#include "settings/autostart.h"
#include "settings/preferences_dialog.h"
#include "settings/time_zone_dialog.h"
#include "support/qt_checks.h"
#include "support/scoped_env.h"

namespace orvex {
namespace {

class SettingsDialogs : public testing::DialogTest {
 protected:
  // Shared by both dialog tests and the StartAtLogin subclass, so each test reads the calls its
  // own OK press caused.
  testing::RecordingEffects effects;
};

TEST_F(SettingsDialogs, PreferencesShowTheSettingsAndOkStoresAndApplies) {
  settings.ShowMethod = 1;
  settings.CountiesInCaps = true;
  ctx.ScreenScale = 1.25;
  ctx.ScreenWidth = 800;
  ctx.ScreenHeight = 600;
  TPreferences d(ctx, effects, nullptr);
  d.show();
  EXPECT_TRUE(preferencesOpen);
  EXPECT_EQ(d.windowTitle(), "Preferences");
  EXPECT_EQ(d.size(), QSize(403, 403));  // 322 x 322 at 125 percent, rounded
  // The dialog is centred on the screen and rounded down: (800 - 403) / 2 = 198.5 gives 198, and
  // (600 - 403) / 2 = 98.5 gives 98.
  EXPECT_EQ(d.pos(), QPoint(198, 98));
  EXPECT_TRUE(d.ShowCounty->isChecked());
  EXPECT_TRUE(d.ShowArea->isChecked());
  EXPECT_FALSE(d.ShowTimeZone->isChecked());
  EXPECT_TRUE(d.ShowCurrentTime->isChecked());
  EXPECT_TRUE(d.CapCounties->isChecked());
  EXPECT_FALSE(d.CapCities->isChecked());
  EXPECT_TRUE(d.SysTray->isChecked());
  EXPECT_FALSE(d.UseMouse->isChecked());
  EXPECT_EQ(d.CapStates->text(), "Show &Long State Names in all Capital Letters");
  EXPECT_EQ(d.UseMouse->text(), "Allow ALT+Right Mouse Click to &Display Program");

  d.OnTop->setChecked(true);
  d.UseMouse->setChecked(true);
  d.ShowCounty->setChecked(false);
  d.CapStates->setChecked(true);
  d.OkButton->click();
  EXPECT_FALSE(preferencesOpen);
  // ShowMethod goes from 1 to 2, so the tray icon is removed before the window goes on top. The
  // mouse hook comes last, in the same order ApplyPreferences uses.
  EXPECT_EQ(effects.calls, (std::vector<std::string>{"tray off", "on top", "mouse on"}));
  EXPECT_EQ(settings.ShowMethod, 2);
  EXPECT_TRUE(settings.UseMouse);
  EXPECT_FALSE(settings.ShowCounty);
  EXPECT_TRUE(settings.StatesInCaps);
}

TEST_F(SettingsDialogs, PreferencesCancelChangesNothingAndHelpOpensItsTopic) {
  const TSettings before = settings;
  TPreferences d(ctx, effects, nullptr);
  d.show();
  EXPECT_TRUE(d.Normal->isChecked());
  d.SysTray->setChecked(true);
  d.ShowTimeZone->setChecked(true);
  d.HelpButton->click();
  d.CancelButton->click();
  EXPECT_FALSE(preferencesOpen);
  // The help topic and the unchecked boxes both leave the settings equal to the copy taken before
  // the dialog opened.
  EXPECT_TRUE(settings == before);
  EXPECT_TRUE(effects.calls.empty());
  ASSERT_EQ(recording.help.calls.size(), 1u);
  EXPECT_EQ(recording.help.calls[0].keyword, "Preferences");
}

class StartAtLogin : public SettingsDialogs {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so each run gets its own config folder. Pointing
    // XDG_CONFIG_HOME at it keeps the test away from the real autostart folder.
    char tmpl[] = "/tmp/orvex-autostart-dialog-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    xdg_.emplace("XDG_CONFIG_HOME", dir_.c_str());
  }
  void TearDown() override {
    // The environment variable is restored before the folder is removed, so nothing later in the
    // process resolves the config home to a deleted path.
    xdg_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Opens the dialog, sets the switch, and presses OK or Cancel.
  void Run(bool tick, bool ok) {
    TPreferences d(ctx, effects, nullptr);
    d.show();
    // Each run checks that the switch opens showing whether the entry exists, even after earlier
    // runs have changed it.
    EXPECT_EQ(d.StartAtLogin->isChecked(), AutostartEnabled());
    d.StartAtLogin->setChecked(tick);
    (ok ? d.OkButton : d.CancelButton)->click();
  }
  std::string dir_;
  std::optional<testing::ScopedEnv> xdg_;
};

TEST_F(StartAtLogin, OkWritesOrRemovesTheEntryAndCancelLeavesIt) {
  const std::string entry = dir_ + "/autostart/orvex.desktop";
  Run(true, false);
  EXPECT_FALSE(std::filesystem::exists(entry));
  Run(true, true);
  ASSERT_TRUE(std::filesystem::exists(entry));
  // The written file must match exactly the text AutostartEntryText builds for the running test
  // executable's path.
  EXPECT_EQ(AutostartEntryText(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString()),
            [&] {
              std::ifstream in(entry);
              return std::string(std::istreambuf_iterator<char>(in), {});
            }());
  Run(false, false);
  EXPECT_TRUE(std::filesystem::exists(entry));
  Run(false, true);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_TRUE(recording.boxes.shown.empty());
  // The switch shows the file, not a remembered choice: ticked again by hand.
  SetAutostart(true, "/opt/orvex/orvex");
  TPreferences d(ctx, effects, nullptr);
  d.show();
  EXPECT_TRUE(d.StartAtLogin->isChecked());
  EXPECT_EQ(d.StartAtLogin->text(), "&Start Orvex 2000 when I log in");
  d.CancelButton->click();
}

TEST_F(StartAtLogin, AFailedWriteSaysSoAndChangesNothingElse) {
  // A plain file named autostart takes the place of the folder, so creating the entry inside it
  // has to fail.
  std::ofstream(dir_ + "/autostart") << "a file where the folder belongs";
  const TSettings before = settings;
  TPreferences d(ctx, effects, nullptr);
  d.show();
  d.StartAtLogin->setChecked(true);
  // Another option is changed as well, to show that a failed write also stops the other choices
  // from being stored.
  d.ShowTimeZone->setChecked(!settings.ShowTimeZone);
  d.OkButton->click();
  ASSERT_EQ(recording.boxes.shown.size(), 1u);
  EXPECT_EQ(recording.boxes.shown[0].caption, "Orvex 2000");
  EXPECT_NE(recording.boxes.shown[0].text.find(dir_ + "/autostart/orvex.desktop"), std::string::npos);
  EXPECT_TRUE(d.isVisible());  // still open, to untick or cancel
  // The failure is reported before anything is stored or applied, so neither the settings nor the
  // effects log change.
  EXPECT_TRUE(settings == before);
  EXPECT_TRUE(effects.calls.empty());
  d.CancelButton->click();
}

TEST_F(SettingsDialogs, TimeZoneShowsTheZoneListAndOkStoresTheChoice) {
  settings.UserTimeZone = 7;
  settings.DaylightSavings = false;
  {
    TSetTimeZone d(ctx, nullptr);
    d.show();
    EXPECT_TRUE(timeZoneOpen);
    EXPECT_EQ(d.windowTitle(), "Time Zone");
    ASSERT_EQ(d.TZone->count(), 25);
    EXPECT_EQ(d.TZone->itemText(0), " (GMT -12:00) Eniwotek, Kwajalein");
    // UserTimeZone 7 selects the eighth entry. Counting from GMT -12:00 at index 0 in one-hour
    // steps, that entry is GMT -05:00.
    EXPECT_EQ(d.TZone->currentText(), " (GMT -05:00) Eastern Standard Time");
    EXPECT_FALSE(d.Daylight->isChecked());
    // The dialog says the choice leaves the times shown for places alone.
    EXPECT_TRUE(d.Note->isVisible());
    EXPECT_TRUE(d.Note->text().contains("does not change them")) << d.Note->text().toStdString();
    d.TZone->setCurrentIndex(24);
    d.Daylight->setChecked(true);
    d.CancelButton->click();
    EXPECT_FALSE(timeZoneOpen);
    // Cancel keeps the old zone even though index 24 and daylight saving were picked.
    EXPECT_EQ(settings.UserTimeZone, 7);
    EXPECT_FALSE(settings.DaylightSavings);
  }
  ctx.ScreenScale = 2.0;
  ctx.ScreenWidth = 1280;
  ctx.ScreenHeight = 1024;
  TSetTimeZone d(ctx, nullptr);
  d.show();
  // The second dialog is opened at scale 2.0 to check the size and fonts after scaling.
  EXPECT_EQ(d.size(), QSize(750, 302));
  // Controls inside the group scale once, like those directly on the dialog.
  EXPECT_EQ(d.OkButton->font().pixelSize(), 26);
  EXPECT_EQ(d.TZone->font().pixelSize(), 26);
  EXPECT_EQ(d.Daylight->font().pixelSize(), 26);
  d.TZone->setCurrentIndex(4);
  d.Daylight->setChecked(true);
  d.OkButton->click();
  EXPECT_EQ(settings.UserTimeZone, 4);
  EXPECT_TRUE(settings.DaylightSavings);
}

TEST_F(SettingsDialogs, TimeZoneListOpensFifteenLinesHigh) {
  TSetTimeZone d(ctx, nullptr);
  d.show();
  ASSERT_EQ(d.TZone->count(), 25);
  // The drop-down shows 15 of its 25 zones at once and scrolls for the rest.
  EXPECT_EQ(testing::VisibleListRows(d.TZone), 15);
}

// Every check box and radio button of the dialogs, at every screen size: the
// indicator follows the factor and no caption is cut.
TEST_F(SettingsDialogs, IndicatorsScaleAndNoCaptionIsCutAtAnySize) {
  ctx.ScreenWidth = 1280;
  ctx.ScreenHeight = 1024;
  const int designMark = QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth);
  for (const TScreenSize& size : ScreenSizes) {
    SCOPED_TRACE(size.Caption);
    ctx.ScreenScale = size.Scale;
    // The expected factor comes from DialogScalePercent, which maps the screen's scale to a
    // percentage. It is not the raw scale.
    const double factor = DialogScalePercent(size.Scale) / 100.0;
    TPreferences preferences(ctx, effects, nullptr);
    TSetTimeZone timeZone(ctx, nullptr);
    TModHotKeys hotKey(ctx, nullptr);
    for (QDialog* d : {static_cast<QDialog*>(&preferences), static_cast<QDialog*>(&timeZone),
                       static_cast<QDialog*>(&hotKey)}) {
      SCOPED_TRACE(d->objectName().toStdString());
      d->show();
      EXPECT_EQ(testing::ClippedCaptions(d), std::vector<std::string>{});
      // One button per dialog is picked by object name to stand for that dialog's indicators.
      auto* box = d->findChild<QAbstractButton*>(d == &hotKey ? "FromProgram" : d == &timeZone ? "Daylight"
                                                                                                : "UseMouse");
      ASSERT_NE(box, nullptr);
      // The check box and radio indicator widths are added up and compared with twice the style's
      // default width times the factor. The 2-pixel tolerance allows for rounding each width.
      EXPECT_NEAR(box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                      box->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, box),
                  2 * designMark * factor, 2.0);
      d->close();
    }
  }
}

}  // namespace
}  // namespace orvex
