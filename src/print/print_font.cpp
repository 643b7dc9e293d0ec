/*
 * Converts the program's print-font record to and from Qt's font and colour types, and builds the
 * modal font dialog from an embedded, buttonless QFontDialog and a colour combo box. The
 * constructor fills both widgets from the record. When the stored family is not installed, it
 * shows the family Qt will actually render instead. Chosen reads the widgets back onto a copy of
 * the record and restores the stored name if the user kept that substitute. RunPrintFontDialog
 * joins the two steps and writes the record only when the user presses OK.
 */
#include "print/print_font.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>

namespace orvex {

namespace {

// The sixteen colours a font could be given.
struct NamedColor {
  const char* Name;
  std::int32_t Value;  // 0x00BBGGRR
};
// The combo box lists these in array order. A stored colour selects an entry only on an exact
// Value match; any other value gets an extra "Custom" item.
constexpr NamedColor FontColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000},   {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},    {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},    {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},   {"White", 0xFFFFFF},
};

}  // namespace

// The name bytes are read as Latin-1, the same mapping SetFromQFont uses with toLatin1 on the way
// back. A size of 0 or less falls back to 11 points.
QFont ToQFont(const TPrintFont& font) {
  QFont f(QString::fromLatin1(font.Name.data(), static_cast<qsizetype>(font.Name.size())));
  f.setPointSize(font.Size > 0 ? font.Size : 11);
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  f.setStrikeOut(font.Strikeout);
  return f;
}

// The low byte becomes red, the next green and the third blue; the top byte is ignored. For
// example, 0x0000FF gives (255, 0, 0) and 0xFF0000 gives (0, 0, 255).
QColor ToQColor(std::int32_t color) {
  const auto c = static_cast<std::uint32_t>(color);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// This is the inverse of ToQColor: red goes in bits 0-7, green in 8-15 and blue in 16-23, and the
// top byte is 0. Alpha is dropped.
std::int32_t FromQColor(const QColor& color) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(color.red()) |
                                   (static_cast<std::uint32_t>(color.green()) << 8) |
                                   (static_cast<std::uint32_t>(color.blue()) << 16));
}

void SetFromQFont(TPrintFont& font, const QFont& qfont) {
  const QByteArray name = qfont.family().toLatin1();
  font.Name.assign(name.constData(), static_cast<std::size_t>(name.size()));
  // When pointSize() is not positive, the fractional size is rounded, halves away from zero, so
  // 10.5 points is stored as 11.
  font.Size = qfont.pointSize() > 0 ? qfont.pointSize() : static_cast<int>(std::lround(qfont.pointSizeF()));
  font.Bold = qfont.bold();
  font.Italic = qfont.italic();
  font.Underline = qfont.underline();
  font.Strikeout = qfont.strikeOut();
}

TPrintFontDialog::TPrintFontDialog(const TPrintFont& font, QWidget* owner) : QDialog(owner), initial_(font) {
  setWindowTitle(QStringLiteral("Font"));
  // The chooser is a child of this dialog. NoButtons and Qt::Widget embed it, so the dialog's own
  // OK and Cancel close it. ScalableFonts limits the list to scalable faces.
  FontChooser = new QFontDialog(this);
  FontChooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog | QFontDialog::ScalableFonts);
  FontChooser->setWindowFlags(Qt::Widget);
  // A name the desktop only knows through a substitute (Arial on most Linux
  // systems) is shown as the family that actually prints.
  QFont initialFont = ToQFont(font);
  // QFontInfo reports the family Qt resolves the font to. standIn_ stays empty unless a
  // substitution happened here.
  if (!QFontDatabase::families().contains(initialFont.family())) {
    standIn_ = QFontInfo(initialFont).family();
    initialFont.setFamily(standIn_);
  }
  FontChooser->setCurrentFont(initialFont);

  ColorBox = new QComboBox(this);
  ColorBox->setObjectName(QStringLiteral("ColorBox"));
  int current = -1;
  for (const auto& c : FontColors) {
    QPixmap swatch(16, 12);
    swatch.fill(ToQColor(c.Value));
    // Each item carries the raw 0x00BBGGRR value as its data, and Chosen reads it back with
    // currentData().
    ColorBox->addItem(QIcon(swatch), QString::fromLatin1(c.Name), c.Value);
    if (c.Value == font.Color) current = ColorBox->count() - 1;
  }
  if (current < 0) {  // a colour from the settings file outside the sixteen
    QPixmap swatch(16, 12);
    swatch.fill(ToQColor(font.Color));
    // The Custom item keeps the stored value, so accepting the dialog unchanged returns the same
    // colour.
    ColorBox->addItem(QIcon(swatch), QStringLiteral("Custom"), font.Color);
    current = ColorBox->count() - 1;
  }
  ColorBox->setCurrentIndex(current);

  auto* colorRow = new QHBoxLayout;
  auto* colorLabel = new QLabel(QStringLiteral("&Color:"), this);
  // The buddy makes the "&C" in the label an Alt shortcut that focuses the combo box.
  colorLabel->setBuddy(ColorBox);
  colorRow->addWidget(colorLabel);
  colorRow->addWidget(ColorBox);
  colorRow->addStretch();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FontChooser);
  layout->addLayout(colorRow);
  layout->addWidget(buttons);
}

TPrintFont TPrintFontDialog::Chosen() const {
  // Starting from the initial record keeps every field the dialog does not edit. SetFromQFont then
  // overwrites the name, size and the four styles.
  TPrintFont font = initial_;
  SetFromQFont(font, FontChooser->currentFont());
  // Keeping the stand-in is keeping the face asked for: the settings keep
  // its name, which another desktop may have.
  if (!standIn_.isEmpty() && FontChooser->currentFont().family() == standIn_) font.Name = initial_.Name;
  // The combo data was added from an int32, so toInt gives back the same bits.
  font.Color = ColorBox->currentData().toInt();
  return font;
}

bool RunPrintFontDialog(TPrintFont& font, QWidget* owner) {
  TPrintFontDialog dialog(font, owner);
  // On cancel the caller's font is untouched. Chosen is read while the dialog still exists, before
  // it goes out of scope.
  if (dialog.exec() != QDialog::Accepted) return false;
  font = dialog.Chosen();
  return true;
}

}  // namespace orvex
