#include "print/printing.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPageSetupDialog>
#include <QPrintDialog>

#include "print/print_font.h"

namespace orvex {

namespace {
QString Latin1(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
bool printing = false;
QPrinter* programPrinter = nullptr;
}  // namespace

QPrinter& ProgramPrinter() {
  if (!programPrinter) {
    programPrinter = new QPrinter(QPrinter::HighResolution);
    // Released with the application object, while the print support it
    // relies on is still there.
    qAddPostRoutine([] {
      delete programPrinter;
      programPrinter = nullptr;
    });
  }
  return *programPrinter;
}

bool RunPrintDialog(QPrinter& printer, QWidget* owner) {
  QPrintDialog dialog(&printer, owner);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  return dialog.exec() == QDialog::Accepted;
}

bool PrintJobRunning() { return printing; }

void RunPrinterSetup(QWidget* owner) {
  QPageSetupDialog dialog(&ProgramPrinter(), owner);
  dialog.setWindowTitle(QStringLiteral("Printer Setup"));
  dialog.exec();
}

int TQtPrintCanvas::TextHeight(std::string_view text) {
  if (text.empty()) return 0;
  return QFontMetrics(painter_.font(), &printer_).height();
}

int TQtPrintCanvas::FontHeight() { return QFontMetrics(painter_.font(), &printer_).height(); }

void TQtPrintCanvas::TextOut(int x, int y, std::string_view text) {
  // y is the top of the line; Qt draws from the baseline.
  painter_.drawText(x, y + QFontMetrics(painter_.font(), &printer_).ascent(), Latin1(text));
}

void TQtPrintCanvas::NewPage() { printer_.newPage(); }

TPrintResult PrintText(QPrinter& printer, const TPrintFont& font, const std::string& memoText) {
  if (printing) return TPrintResult::Busy;
  printing = true;
  struct Reset {
    ~Reset() { printing = false; }
  } reset;

  // The copies are printed here, one after another, so the printer must not
  // repeat the job by itself as well.
  const int copies = std::max(1, printer.copyCount());
  printer.setCopyCount(1);
  printer.setDocName(QStringLiteral("Orvex"));
  QPainter painter;
  if (!painter.begin(&printer)) {
    printer.setCopyCount(copies);
    return TPrintResult::CouldNotStart;
  }

  painter.setFont(QFont(ToQFont(font), &printer));
  painter.setPen(ToQColor(font.Color));
  TQtPrintCanvas canvas(painter, printer);
  // The painter's origin is the printable area's corner; its size is the
  // page the margins are taken from.
  const TPageLayout layout = ComputePageLayout(canvas, printer.width(), printer.height(), memoText);
  PrintMemo(canvas, layout, memoText, copies);
  painter.end();
  printer.setCopyCount(copies);  // the next print dialog offers the same
  return TPrintResult::Printed;
}

}  // namespace orvex
