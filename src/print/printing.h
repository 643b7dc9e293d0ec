#pragma once
// The program's printer and the Qt side of printing: the printer chosen in
// "Printer Setup" and in the print dialog is kept for the whole run, and a
// printout is drawn through the page layout onto it.
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <functional>
#include <string>

#include "print/page_layout.h"
#include "settings/settings.h"

namespace orvex {

QPrinter& ProgramPrinter();

// The standard print dialog for the printer (a printer or a PDF file, the
// number of copies); false when the user cancels. Tests hand in their own.
using TPrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* owner)>;
bool RunPrintDialog(QPrinter& printer, QWidget* owner);

// "Printer Setup": the page setup of the program's printer.
void RunPrinterSetup(QWidget* owner);

// A page layout canvas on a painter that draws on a printer.
class TQtPrintCanvas : public TPrintCanvas {
 public:
  TQtPrintCanvas(QPainter& painter, QPrinter& printer) : painter_(painter), printer_(printer) {}
  int TextHeight(std::string_view text) override;
  int FontHeight() override;
  void TextOut(int x, int y, std::string_view text) override;
  void NewPage() override;

 private:
  QPainter& painter_;
  QPrinter& printer_;
};

// Whether a printout of the program is being made.
bool PrintJobRunning();

// What printing a text came to.
enum class TPrintResult { Printed, Busy, CouldNotStart };

// Prints memoText (lines ending in CR LF) on printer in font: the copies the
// printer was given one after another, each from a new page, under the job
// title "Orvex". Busy while another printout of the program is running.
TPrintResult PrintText(QPrinter& printer, const TPrintFont& font, const std::string& memoText);

}  // namespace orvex
