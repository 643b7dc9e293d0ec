#pragma once
// TPreferences: the display switches, the capital-letter switches, the way
// the main window lives and the mouse hook. OK stores them and applies the
// changes that take effect at once; Cancel changes nothing. The start-at-login
// switch writes or removes the autostart entry.
#include "settings/config_dialog.h"
#include "settings/preferences_model.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace orvex {

class TPreferences : public TConfigDialog {
  Q_OBJECT
 public:
  TPreferences(const TDialogContext& ctx, TPreferenceEffects& effects, QWidget* owner);

  QCheckBox *ShowCounty, *ShowArea, *ShowTimeZone, *ShowCurrentTime;
  QCheckBox *CapCities, *CapCounties, *CapStates;
  QRadioButton *Normal, *OnTop, *SysTray;
  QCheckBox* UseMouse;
  QCheckBox* StartAtLogin;  // an XDG autostart entry, not a settings field
  QPushButton *OkButton, *CancelButton, *HelpButton;

  void OkButtonClick();
  void CancelButtonClick();
  void HelpButtonClick();

 protected:
  void FormShow() override;

 private:
  TPreferenceEffects& effects_;
};

}  // namespace orvex
