#pragma once
// TSetTimeZone: the user's own time zone and whether the user's clock
// observes daylight saving time.
#include "settings/config_dialog.h"
#include "settings/time_zone.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace orvex {

class TSetTimeZone : public TConfigDialog {
  Q_OBJECT
 public:
  TSetTimeZone(const TDialogContext& ctx, QWidget* owner);

  QComboBox* TZone;
  QCheckBox* Daylight;
  QPushButton *OkButton, *CancelButton;

  void OkButtonClick();
  void CancelButtonClick();

 protected:
  void FormShow() override;

 private:
  TTimeZoneDialogModel model_;
};

}  // namespace orvex
