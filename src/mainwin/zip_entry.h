#pragma once
// TMyZipEntry: the small always-on-top dialog in which the user keys in a
// ZIP code. It takes digits only and closes itself as soon as five stand,
// leaving them in the caller's PasteZip.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;

namespace orvex {

class TMyZipEntry : public QDialog {
  Q_OBJECT
 public:
  // pasteZip receives the five digits; zipEntryOpen is set while shown.
  TMyZipEntry(QWidget* owner, std::string& pasteZip, bool& zipEntryOpen, double screenScale,
              int screenWidth, int screenHeight);
  ~TMyZipEntry() override;

  QLabel* Label1;
  QLineEdit* ZipCode;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  void FormShow();
  void ZipCodeChange();
  void FormClose();

  std::string& pasteZip_;
  bool& zipEntryOpen_;
  double screenScale_;
  int screenWidth_, screenHeight_;
  bool scaled_ = false;
};

}  // namespace orvex
