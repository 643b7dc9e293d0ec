#pragma once
// TAboutBox: names the product and its version.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace orvex {

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  // aboutOpen is set while the box is shown and cleared when it closes.
  TAboutBox(QWidget* owner, bool& aboutOpen, double screenScale, int screenWidth, int screenHeight);
  ~TAboutBox() override;

  QFrame* Panel1;
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QPushButton* Button1;

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;

 private:
  bool& aboutOpen_;
  double screenScale_;
  int screenWidth_, screenHeight_;
  bool scaled_ = false;
};

}  // namespace orvex
