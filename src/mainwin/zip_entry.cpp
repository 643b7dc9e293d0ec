/*
 * A fixed-size, stay-on-top dialog with one ZIP field. When shown, it scales and centres itself
 * once and then takes focus. Each edit is filtered to digits; at five digits the dialog writes
 * them to the caller's string and accepts. The caller's open flag is true from show until done or
 * destruction.
 */
#include "mainwin/zip_entry.h"

#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

#include "gui/dialog_scale.h"
#include "gui/keyboard_access.h"
#include "gui/qt_scaling.h"
#include "mainwin/search_panel.h"

namespace orvex {

TMyZipEntry::TMyZipEntry(QWidget* owner, std::string& pasteZip, bool& zipEntryOpen,
                         double screenScale, int screenWidth, int screenHeight)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      pasteZip_(pasteZip),
      zipEntryOpen_(zipEntryOpen),
      screenScale_(screenScale),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight) {
  setObjectName(QStringLiteral("MyZipEntry"));
  setWindowTitle(QStringLiteral("Zip Entry"));
  SetArialFont(this, 13);  // 17 pixels
  // Unscaled size; ScaleAndCentreDialog enlarges it on the first show.
  setFixedSize(170, 39);

  Label1 = new QLabel(QStringLiteral("Zip Code"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label1->setGeometry(8, 8, 77, 21);
  SetArialFont(Label1, 13);

  ZipCode = new QLineEdit(this);
  ZipCode->setObjectName(QStringLiteral("ZipCode"));
  ZipCode->setMaxLength(5);
  ZipCode->setGeometry(96, 4, 65, 27);
  SetArialFont(ZipCode, 13);
  SetCaption(Label1, ZipCode);
  connect(ZipCode, &QLineEdit::textChanged, this, &TMyZipEntry::ZipCodeChange);
}

// Also cleared here, in case the dialog is destroyed without done running.
TMyZipEntry::~TMyZipEntry() { zipEntryOpen_ = false; }

void TMyZipEntry::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Only a show the program itself asked for runs FormShow, not a spontaneous one from the window
  // system.
  if (!e->spontaneous()) FormShow();
}

void TMyZipEntry::FormShow() {
  zipEntryOpen_ = true;
  // Scaled only once: a second pass would scale the already scaled bounds again.
  if (!scaled_) {
    scaled_ = true;
    ScaleAndCentreDialog(this, DialogScalePercent(screenScale_), screenWidth_, screenHeight_);
  }
  activateWindow();
  raise();
  ZipCode->setFocus();
}

void TMyZipEntry::ZipCodeChange() {
  const TDigitsFilter f = FilterDigits(ZipCode->text().toStdString(), ZipCode->cursorPosition());
  if (f.Changed) {
    // The inner call sees digits only, and may already accept if five digits remain.
    ZipCode->setText(QString::fromStdString(f.Text));  // runs this handler again
    ZipCode->setCursorPosition(f.Caret);
    return;
  }
  // maxLength keeps the text at five characters at most, so this fires just as the fifth digit is
  // typed.
  if (f.Text.size() == 5) {
    pasteZip_ = f.Text;
    accept();
  }
}

// accept, reject and a window close all go through done, so the open flag is cleared on every
// path.
void TMyZipEntry::done(int r) {
  FormClose();
  QDialog::done(r);
}

void TMyZipEntry::FormClose() { zipEntryOpen_ = false; }

}  // namespace orvex
