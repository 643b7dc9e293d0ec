#pragma once
// TNearDialog: the ZIP codes within a distance of one, nearest first, and the
// distance between two ZIP codes, asked in one dialog of the Tools menu. The
// answers are selectable and copied or printed through the pasting formats
// like the main window's list; the questions themselves are the core's
// (search/nearby.h).
#include <QDialog>
#include <vector>

#include "print/copy_output.h"
#include "search/nearby.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvex {

class TMainWin;

class TNearDialog : public QDialog {
  Q_OBJECT
 public:
  TNearDialog(TMainWin& window, PostalData& data);

  QLineEdit* ZipEdit;
  QLineEdit* DistanceEdit;
  QCheckBox* KmCheck;
  QPushButton* FindButton;
  QLineEdit* ToZipEdit;
  QPushButton* MeasureButton;
  QListWidget* AnswerList;
  QLabel* Status;
  QPushButton* CopyButton;
  QPushButton* PrintButton;
  QPushButton* CloseButton;

  void FindClick();
  void MeasureClick();
  void CopyOrPrint(bool print);
  // The list's lines as copy and print take them.
  std::vector<TOutputLine> OutputLines() const;

 private:
  void Show(const TNearResult& result, DistanceUnit unit, const std::string& summary);

  TMainWin& window_;
  PostalData& data_;
  TNearby nearby_;
  std::vector<TOutputLine> lines_;
};

// Opens the dialog modally, owned by the main window.
void RunNearDialog(TMainWin& window, PostalData& data);

}  // namespace orvex
