#include "print/copy_or_print_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "data/errors.h"
#include "data/messages.h"
#include "formats/modify_formats_dialog.h"
#include "gui/keyboard_access.h"
#include "settings/dialog_parts.h"

namespace orvex {

using namespace parts;

TCopyOrPrint::TCopyOrPrint(const TDialogContext& ctx, PostalData& data, std::vector<TOutputLine> lines,
                           QPrinter& printer, QWidget* owner)
    : TConfigDialog(ctx, nullptr, owner), data_(data), lines_(std::move(lines)), printer_(printer) {
  setObjectName(QStringLiteral("CopyOrPrint"));
  SetDesignClientSize(632, 371);

  QFrame* bevel = Group(this, 4, 4, 625, 341);
  bevel->lower();
  Label1 = Title(this, "Output Formats", 124, 8, 381, 21, 12);
  ModifyButton = Button(this, "&Modify", "ModifyButton", 532, 8, 89, 21);
  FormatList = new QListWidget(this);
  FormatList->setObjectName(QStringLiteral("FormatList"));
  FormatList->setGeometry(10, 32, 615, 309);
  FormatList->setSelectionMode(QAbstractItemView::SingleSelection);
  SetCaption(Label1, FormatList);
  PrintFontButton = Button(this, "Print &Font", "PrintFontButton", 8, 348, 89, 21);
  PrintFont = new QLineEdit(this);
  PrintFont->setObjectName(QStringLiteral("PrintFont"));
  PrintFont->setReadOnly(true);
  SetAccessibleCaption(PrintFont, QStringLiteral("Current Print Font"));
  PrintFont->setGeometry(104, 347, 125, 24);
  PrintButton = Button(this, "&Print", "PrintButton", 492, 348, 65, 21);
  CancelButton = Button(this, "&Cancel", "CancelButton", 564, 348, 65, 21);
  PrintButton->setDefault(true);

  connect(ModifyButton, &QPushButton::clicked, this, &TCopyOrPrint::ModifyButtonClick);
  connect(PrintFontButton, &QPushButton::clicked, this, &TCopyOrPrint::PrintFontButtonClick);
  connect(PrintButton, &QPushButton::clicked, this, &TCopyOrPrint::PrintButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &TCopyOrPrint::CancelButtonClick);
}

void TCopyOrPrint::BeforeScale() {
  if (PrintMode) {
    PrintButton->setText(QStringLiteral("&Print"));
    setWindowTitle(QStringLiteral("Print Zip Codes"));
  } else {
    PrintButton->setText(QStringLiteral("Cop&y to Clipboard"));
    PrintButton->setGeometry(422, PrintButton->y(), 135, PrintButton->height());
    setWindowTitle(QStringLiteral("Copy Zip Codes"));
  }
  PrintFont->setVisible(PrintMode);
  PrintFont->setEnabled(PrintMode);
  PrintFontButton->setVisible(PrintMode);
  PrintFontButton->setEnabled(PrintMode);
}

void TCopyOrPrint::FormShow() {
  LoadFormatList();
  const TSettings& s = *ctx_.Settings;
  const int index = PrintMode ? s.LastPrintFormat : s.LastCopyFormat;
  if (index >= 0 && index < FormatList->count()) FormatList->setCurrentRow(index);
  if (PrintMode) ShowPrintFont();
  FormatList->setFocus();  // the arrow keys choose a format at once
}

void TCopyOrPrint::ShowPrintFont() {
  const TPrintFont& f = ctx_.Settings->PrintFont;
  QPalette pal = PrintFont->palette();
  pal.setColor(QPalette::Text, ToQColor(f.Color));
  PrintFont->setPalette(pal);
  PrintFont->setText(QString::number(f.Size) + QStringLiteral("pt ") + QText(f.Name));
}

void TCopyOrPrint::LoadFormatList() {
  const TSettings& s = *ctx_.Settings;
  FormatList->clear();
  const std::size_t count = std::min<std::size_t>(s.NumberOfFormats, s.ZipFormats.size());
  for (std::size_t i = 0; i < count; ++i) FormatList->addItem(QText(s.ZipFormats[i]));
}

int TCopyOrPrint::SelectedFormat() const {
  const int row = FormatList->currentRow();
  if (row < 0 || !FormatList->item(row)->isSelected()) return -1;
  return row;
}

void TCopyOrPrint::ModifyButtonClick() {
  const int remembered = FormatList->currentRow();
  {
    TModifyFormats editor(ctx_, this);
    editor.exec();
  }
  LoadFormatList();
  if (remembered >= 0 && remembered < FormatList->count()) FormatList->setCurrentRow(remembered);
  if (ctx_.SaveSettings) ctx_.SaveSettings();
}

void TCopyOrPrint::PrintFontButtonClick() {
  if (!MyFontDialog(ctx_.Settings->PrintFont, this)) return;
  ShowPrintFont();
}

void TCopyOrPrint::PrintButtonClick() {
  const int format = SelectedFormat();
  if (format < 0) {
    Box(NoFormatSelectedMessage, "Error");
    return;
  }
  TSettings& s = *ctx_.Settings;
  try {
    ClipMemo = BuildOutputText(data_, s, lines_, AllItems, s.ZipFormats[static_cast<std::size_t>(format)]);
  } catch (const FatalDataError& e) {
    // A damaged city record ends this copy or print only; anything else
    // (a missing file) is the main window's to report.
    const auto& m = e.messages();
    if (m.size() == 1 && (m[0] == msg::CitySeekFailed || m[0] == msg::CityCorrupt)) {
      Box(m[0], "FATAL ERROR");
    } else {
      PendingError = std::current_exception();
    }
    reject();
    return;
  } catch (const IoError&) {
    PendingError = std::current_exception();
    reject();
    return;
  }
  if (PrintMode) {
    if (!PrintItems()) return;
    s.LastPrintFormat = format;
  } else {
    s.LastCopyFormat = format;
    CopyItems();
  }
  accept();
}

void TCopyOrPrint::CancelButtonClick() { reject(); }

bool TCopyOrPrint::PrintItems() {
  if (PrintJobRunning()) {
    Box(OtherPrintJobMessage, "Error");
    return false;
  }
  if (!MyPrintDialog(printer_, this)) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TPrintResult result = PrintText(printer_, ctx_.Settings->PrintFont, ClipMemo);
  QApplication::restoreOverrideCursor();
  switch (result) {
    case TPrintResult::Printed:
      return true;
    case TPrintResult::Busy:
      Box(OtherPrintJobMessage, "Error");
      return false;
    case TPrintResult::CouldNotStart:
      Box(CouldNotPrintMessage, "Error");
      return false;
  }
  return false;
}

void TCopyOrPrint::CopyItems() { ctx_.Platform->clipboard.setText(ClipboardText(ClipMemo)); }

void DoCopyOrPrint(bool print, const TDialogContext& ctx, PostalData& data, const std::vector<TOutputLine>& lines,
                   QWidget* owner, QPrinter& printer) {
  const std::optional<bool> allItems = ChooseLinesToWrite(lines, print, ctx.Platform->boxes);
  if (!allItems) return;
  std::exception_ptr pending;
  {
    TCopyOrPrint dialog(ctx, data, lines, printer, owner);
    dialog.PrintMode = print;
    dialog.AllItems = *allItems;
    dialog.exec();
    pending = dialog.PendingError;
  }
  if (pending) std::rethrow_exception(pending);
}

}  // namespace orvex
