/*
 * Builds the preferences dialog on fixed design coordinates and fills its switches from the shared
 * settings each time it is shown. On OK it writes or removes the autostart entry first, then turns
 * the widget states into choices for ApplyPreferences. Cancel closes through reject without
 * touching the settings, and Help passes "Preferences" to OpenHelp.
 */
#include "settings/preferences_dialog.h"

#include <QCoreApplication>
#include <QFile>

#include "data/errors.h"
#include "settings/autostart.h"
#include "settings/dialog_parts.h"

namespace orvex {

using namespace parts;

// effects_ is held by reference, so the effects object must outlive the dialog.
TPreferences::TPreferences(const TDialogContext& ctx, TPreferenceEffects& effects, QWidget* owner)
    : TConfigDialog(ctx, ctx.PreferencesOpen, owner), effects_(effects) {
  setObjectName(QStringLiteral("Preferences"));
  setWindowTitle(QStringLiteral("Preferences"));
  // The start-at-login switch adds a row to the "Other" group; everything
  // above it keeps its place and the buttons move down by that row.
  SetDesignClientSize(322, 322);

  // Each group starts 4 below the one above: 4 + 82 = 86 puts the next at 90, 90 + 84 = 174 puts
  // the next at 178, 178 + 48 = 226 puts the next at 230, and 230 + 63 = 293 puts the buttons at
  // 297.
  QFrame* list = Group(this, 4, 4, 314, 82);
  Title(list, "Zip Code List Box", 4, 3, 306);
  ShowCounty = Check(list, "Show Co&unty", "ShowCounty", 12, 24, 140);
  ShowArea = Check(list, "Show A&rea Code", "ShowArea", 12, 50, 140);
  ShowTimeZone = Check(list, "Show Ti&me Zone", "ShowTimeZone", 162, 24, 146);
  ShowCurrentTime = Check(list, "Show Curren&t Time", "ShowCurrentTime", 162, 50, 146);

  QFrame* caps = Group(this, 4, 90, 314, 84);
  Title(caps, "Case Sensitivity", 4, 3, 306);
  CapCities = Check(caps, "Show Citi&es in all Capital Letters", "CapCities", 12, 22, 296);
  // N is Normal's only free letter, so the counties box takes W.
  CapCounties = Check(caps, "Sho&w Counties in all Capital Letters", "CapCounties", 12, 41, 296);
  CapStates = Check(caps, "Show &Long State Names in all Capital Letters", "CapStates", 12, 60, 296);

  QFrame* how = Group(this, 4, 178, 314, 48);
  Title(how, "How To Show Window", 4, 3, 306);
  Normal = Radio(how, "&Normal", "Normal", 8, 24, 76);
  OnTop = Radio(how, "&Always On Top", "OnTop", 84, 24, 114);
  SysTray = Radio(how, "&In System Tray", "SysTray", 200, 24, 112);

  QFrame* other = Group(this, 4, 230, 314, 63);
  Title(other, "Other", 4, 3, 306);
  UseMouse = Check(other, "Allow ALT+Right Mouse Click to &Display Program", "UseMouse", 4, 22, 308);
  StartAtLogin = Check(other, "&Start Orvex 2000 when I log in", "StartAtLogin", 4, 41, 308);

  // The three buttons sit 84 apart, at x 40, 124 and 208, on the row below the Other group.
  OkButton = Button(this, "&Ok", "OkButton", 40, 297);
  CancelButton = Button(this, "&Cancel", "CancelButton", 124, 297);
  HelpButton = Button(this, "&Help", "HelpButton", 208, 297);
  // As the default button, OK is the one Enter presses.
  OkButton->setDefault(true);

  connect(OkButton, &QPushButton::clicked, this, &TPreferences::OkButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &TPreferences::CancelButtonClick);
  connect(HelpButton, &QPushButton::clicked, this, &TPreferences::HelpButtonClick);
}

void TPreferences::FormShow() {
  const TPreferenceChoices c = PreferencesFromSettings(*ctx_.Settings);
  ShowCounty->setChecked(c.ShowCounty);
  ShowArea->setChecked(c.ShowAreaCode);
  ShowTimeZone->setChecked(c.ShowTimeZone);
  ShowCurrentTime->setChecked(c.ShowCurrentTime);
  CapCities->setChecked(c.CitiesInCaps);
  CapCounties->setChecked(c.CountiesInCaps);
  CapStates->setChecked(c.StatesInCaps);
  UseMouse->setChecked(c.UseMouse);
  // The entry's presence is the setting, so one removed by hand shows unticked.
  StartAtLogin->setChecked(AutostartEnabled());
  // Exactly one radio button comes on for a stored 1, 2 or 3; any other value leaves all three
  // off.
  SysTray->setChecked(c.ShowMethod == 1);
  OnTop->setChecked(c.ShowMethod == 2);
  Normal->setChecked(c.ShowMethod == 3);
}

void TPreferences::OkButtonClick() {
  // The entry first: when it cannot be written or removed the user is told
  // and nothing else changes, with the dialog still open.
  if (StartAtLogin->isChecked() != AutostartEnabled()) {
    try {
      // The running program's path is passed as bytes, in the file name encoding QFile uses.
      SetAutostart(StartAtLogin->isChecked(),
                   QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    } catch (const IoError& e) {
      Box(e.systemText(), "Orvex 2000");
      return;
    }
  }
  TPreferenceChoices c;
  c.ShowCounty = ShowCounty->isChecked();
  c.ShowAreaCode = ShowArea->isChecked();
  c.ShowTimeZone = ShowTimeZone->isChecked();
  c.ShowCurrentTime = ShowCurrentTime->isChecked();
  // Normal outranks OnTop, and anything else, including no button on, gives 1, so a dialog with
  // none selected yields the tray method.
  c.ShowMethod = Normal->isChecked() ? 3 : OnTop->isChecked() ? 2 : 1;
  c.CitiesInCaps = CapCities->isChecked();
  c.CountiesInCaps = CapCounties->isChecked();
  c.StatesInCaps = CapStates->isChecked();
  c.UseMouse = UseMouse->isChecked();
  // The choices reach the shared settings and the effects only here, after any autostart failure
  // has already returned.
  ApplyPreferences(*ctx_.Settings, c, effects_);
  accept();
}

void TPreferences::CancelButtonClick() { reject(); }

void TPreferences::HelpButtonClick() { OpenHelp("Preferences"); }

}  // namespace orvex
