/*
 * Builds a fixed-size About dialog at unscaled design sizes. On its first show from the program,
 * it scales and centres itself once for the screen, then fills in the product name and version. A
 * bool owned by the caller tracks whether the box is open: it is set on each such show and cleared
 * by done and by the destructor.
 */
#include "help/about_box.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>

#include "gui/dialog_scale.h"
#include "gui/qt_scaling.h"

namespace orvex {

// aboutOpen is held by reference, so it must outlive this box; owner also supplies the icon shown.
TAboutBox::TAboutBox(QWidget* owner, bool& aboutOpen, double screenScale, int screenWidth,
                     int screenHeight)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      aboutOpen_(aboutOpen),
      screenScale_(screenScale),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  SetArialFont(this, 10);
  // All geometry here is in design pixels; ScaleAndCentreDialog multiplies it by the screen's
  // percent at first show.
  setFixedSize(298, 210);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setGeometry(8, 8, 282, 161);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setGeometry(66, 8, 149, 105);
  ProgramIcon->setScaledContents(true);
  // With no owner, or an owner without a window icon, the icon label stays empty.
  const QIcon icon = owner ? owner->windowIcon() : QIcon();
  if (!icon.isNull()) ProgramIcon->setPixmap(icon.pixmap(QSize(149, 105)));

  ProductName = new QLabel(Panel1);
  ProductName->setObjectName(QStringLiteral("ProductName"));
  ProductName->setAlignment(Qt::AlignCenter);
  ProductName->setGeometry(8, 116, 266, 20);
  SetArialFont(ProductName, 12, true);

  Version = new QLabel(Panel1);
  Version->setObjectName(QStringLiteral("Version"));
  Version->setAlignment(Qt::AlignCenter);
  Version->setGeometry(8, 136, 266, 18);
  SetArialFont(Version, 10);

  Button1 = new QPushButton(QStringLiteral("&Ok"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(111, 177, 75, 25);
  Button1->setDefault(true);
  SetArialFont(Button1, 10);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutBox::~TAboutBox() { aboutOpen_ = false; }

void TAboutBox::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A show that comes from the window system rather than from the program itself leaves the flag,
  // scale and texts as they are.
  if (e->spontaneous()) return;
  aboutOpen_ = true;
  // Scaling runs once only: a second pass would scale the already scaled bounds and fonts again.
  if (!scaled_) {
    scaled_ = true;
    ScaleAndCentreDialog(this, DialogScalePercent(screenScale_), screenWidth_, screenHeight_);
  }
  ProductName->setText(QStringLiteral("Orvex 2000"));
  Version->setText(QStringLiteral("Version 1.3b"));
}

// Escape, the title bar's close button and the Ok button all end in done, so the flag clears as
// soon as the box closes, not only when it is destroyed.
void TAboutBox::done(int r) {
  aboutOpen_ = false;
  QDialog::done(r);
}

}  // namespace orvex
