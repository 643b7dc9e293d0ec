/*
 * Builds the time zone dialog's widgets at fixed design positions and passes the user's choice
 * through a TTimeZoneDialogModel bound to the shared settings. FormShow loads the model and
 * mirrors it into the combo box and check box. Ok reads the widgets back into the model before
 * storing them.
 */
#include "settings/time_zone_dialog.h"

#include <QComboBox>

#include "gui/keyboard_access.h"
#include "gui/qt_scaling.h"
#include "settings/dialog_parts.h"

namespace orvex {

using namespace parts;

TSetTimeZone::TSetTimeZone(const TDialogContext& ctx, QWidget* owner)
    : TConfigDialog(ctx, ctx.TimeZoneOpen, owner), model_(*ctx.Settings) {
  setObjectName(QStringLiteral("SetTimeZone"));
  setWindowTitle(QStringLiteral("Time Zone"));
  SetDesignClientSize(375, 151);

  QFrame* group = Group(this, 4, 4, 367, 74);
  QLabel* caption = Title(group, "Your Time Zone", 4, 3, 359);
  TZone = new QComboBox(group);
  TZone->setObjectName(QStringLiteral("TZone"));
  SetDropDownRows(TZone, 15);
  SetCaption(caption, TZone);
  TZone->setGeometry(8, 24, 351, 22);
  Daylight = Check(group, "&Daylight Savings Time", "Daylight", 8, 50, 240);

  // Times at places come from the true time, so the choice no longer moves them.
  Note = Label(this, CurrentTimeNote, 8, 82, 359, 34);
  Note->setObjectName(QStringLiteral("Note"));
  Note->setWordWrap(true);

  OkButton = Button(this, "&Ok", "OkButton", 108, 124);
  CancelButton = Button(this, "&Cancel", "CancelButton", 192, 124);
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, &TSetTimeZone::OkButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &TSetTimeZone::CancelButtonClick);
}

void TSetTimeZone::FormShow() {
  model_.Fill();
  TZone->clear();
  for (std::string_view name : UserTimeZoneNames) TZone->addItem(QText(name));
  // An index of -1 leaves the combo box with no current item, which is how a stored zone outside
  // the list appears.
  TZone->setCurrentIndex(model_.SelectedIndex());
  Daylight->setChecked(model_.Daylight());
}

void TSetTimeZone::OkButtonClick() {
  // currentIndex is -1 when nothing is chosen, and Select keeps that as no selection, so the
  // stored zone then stays unchanged.
  model_.Select(TZone->currentIndex());
  model_.SetDaylight(Daylight->isChecked());
  model_.Ok();
  accept();
}

void TSetTimeZone::CancelButtonClick() {
  // Nothing reaches the settings; the model's copies are reloaded at the next FormShow.
  model_.Cancel();
  reject();
}

}  // namespace orvex
