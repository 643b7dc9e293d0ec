#pragma once
// TCopyOrPrint: the user picks a pasting format (and, for printing, the font)
// and the chosen answer lines are written through it onto the clipboard or
// the printer. DoCopyOrPrint runs the checks and the dialog.
#include <exception>
#include <string>
#include <vector>

#include "print/copy_output.h"
#include "print/print_font.h"
#include "print/printing.h"
#include "settings/config_dialog.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvex {

class TCopyOrPrint : public TConfigDialog {
  Q_OBJECT
 public:
  TCopyOrPrint(const TDialogContext& ctx, PostalData& data, std::vector<TOutputLine> lines, QPrinter& printer,
               QWidget* owner);

  bool PrintMode = false;
  bool AllItems = false;
  // Replaceable for tests.
  TPrintDialogRunner MyPrintDialog = RunPrintDialog;
  TFontDialogRunner MyFontDialog = RunPrintFontDialog;

  QLabel* Label1;
  QPushButton* ModifyButton;
  QListWidget* FormatList;
  QPushButton* PrintFontButton;
  QLineEdit* PrintFont;
  QPushButton* PrintButton;
  QPushButton* CancelButton;
  std::string ClipMemo;  // the output lines, each ending in CR LF

  void LoadFormatList();
  void ModifyButtonClick();
  void PrintFontButtonClick();
  void PrintButtonClick();
  void CancelButtonClick();
  bool PrintItems();
  void CopyItems();

  // A data error that the main window reports (a missing file, say), met
  // while the dialog ran; it closed the dialog.
  std::exception_ptr PendingError;

 protected:
  void BeforeScale() override;
  void FormShow() override;

 private:
  void ShowPrintFont();
  int SelectedFormat() const;

  PostalData& data_;
  std::vector<TOutputLine> lines_;
  QPrinter& printer_;
};

// The checks on the answer lines, then the dialog, owned by owner. A data
// error met while the dialog ran is raised again once it has closed.
void DoCopyOrPrint(bool print, const TDialogContext& ctx, PostalData& data, const std::vector<TOutputLine>& lines,
                   QWidget* owner, QPrinter& printer = ProgramPrinter());

}  // namespace orvex
