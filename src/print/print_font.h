#pragma once
// The print font between the settings record and Qt, and the font dialog of
// the copy and print dialog: scalable fonts only, with colour, underline and
// strikeout.
#include <QColor>
#include <QDialog>
#include <QFont>
#include <functional>

#include "settings/settings.h"

class QComboBox;
class QFontDialog;

namespace orvex {

QFont ToQFont(const TPrintFont& font);
// Colour as stored: 0x00BBGGRR.
QColor ToQColor(std::int32_t color);
std::int32_t FromQColor(const QColor& color);
// Name, size in whole points and the four styles; the colour is kept.
void SetFromQFont(TPrintFont& font, const QFont& qfont);

// Lets the user change font in place; false when cancelled (font untouched).
using TFontDialogRunner = std::function<bool(TPrintFont& font, QWidget* owner)>;

class TPrintFontDialog : public QDialog {
  Q_OBJECT
 public:
  TPrintFontDialog(const TPrintFont& font, QWidget* owner);
  TPrintFont Chosen() const;

  QFontDialog* FontChooser;
  QComboBox* ColorBox;

 private:
  TPrintFont initial_;
  QString standIn_;  // the family shown for a name the desktop does not have
};

// The dialog above, run modally.
bool RunPrintFontDialog(TPrintFont& font, QWidget* owner);

}  // namespace orvex
