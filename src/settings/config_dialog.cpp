#include "settings/config_dialog.h"

#include <QShowEvent>

#include "gui/dialog_scale.h"
#include "gui/keyboard_access.h"
#include "gui/qt_scaling.h"

namespace orvex {

std::string StdText(const QString& s) {
  const QByteArray bytes = s.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

TConfigDialog::TConfigDialog(const TDialogContext& ctx, bool* openFlag, QWidget* owner)
    : QDialog(owner), ctx_(ctx), openFlag_(openFlag) {
  InstallAccessibleNames();
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetArialFont(this, 10);
}

TConfigDialog::~TConfigDialog() {
  // A dialog destroyed while shown (its owner closing) still gives its flag back.
  if (shown_ && openFlag_) *openFlag_ = false;
}

void TConfigDialog::SetDesignClientSize(int width, int height) { setFixedSize(width, height); }

platform::BoxAnswer TConfigDialog::Box(std::string_view text, std::string_view caption,
                                       platform::BoxButtons buttons) {
  return ctx_.Platform->boxes.show(std::string(text), std::string(caption), buttons,
                                   platform::BoxOwner::ActiveDialog);
}

void TConfigDialog::OpenHelp(const std::string& keyword) { ctx_.Platform->help.openKeyword(ctx_.HelpFile, keyword); }

void TConfigDialog::showEvent(QShowEvent* e) {
  if (!shown_) {
    shown_ = true;
    if (openFlag_) *openFlag_ = true;
    if (!scaled_) {
      scaled_ = true;
      BeforeScale();
      // Pin every control's font size first: a control that only inherits its
      // font would otherwise be scaled once through its parent and once more
      // on its own.
      for (QWidget* c : findChildren<QWidget*>()) SetArialFont(c, FontPoints(c), c->font().bold());
      ScaleAndCentreDialog(this, DialogScalePercent(ctx_.ScreenScale), ctx_.ScreenWidth, ctx_.ScreenHeight);
    }
    FormShow();
    TabToCheckedRadio(this);
  }
  QDialog::showEvent(e);
}

void TConfigDialog::done(int r) {
  if (shown_) {
    shown_ = false;
    FormClose();
    if (openFlag_) *openFlag_ = false;
  }
  QDialog::done(r);
}

}  // namespace orvex
