#pragma once
// TSetTimeZone: the user's own time zone and whether the user's clock
// observes daylight saving time.
#include "settings/config_dialog.h"
#include "settings/time_zone.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace orvex {

inline constexpr const char* CurrentTimeNote =
    "Current times at places come from the computer's clock and each place's own time zone; "
    "this choice does not change them. It is kept as your own time zone.";

class TSetTimeZone : public TConfigDialog {
  Q_OBJECT
 public:
  TSetTimeZone(const TDialogContext& ctx, QWidget* owner);

  QComboBox* TZone;
  QCheckBox* Daylight;
  QLabel* Note;
  QPushButton *OkButton, *CancelButton;

  void OkButtonClick();
  void CancelButtonClick();

 protected:
  void FormShow() override;

 private:
  TTimeZoneDialogModel model_;
};

}  // namespace orvex
