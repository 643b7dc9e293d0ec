/*
 * A widget made of two arrow buttons that split its height and pass their clicks on as UpClick and
 * DownClick.
 */
#include "mainwin/spin_button.h"

#include <QToolButton>

namespace orvex {

TSpinButton::TSpinButton(QWidget* parent) : QWidget(parent) {
  up_ = new QToolButton(this);
  up_->setObjectName(QStringLiteral("UpButton"));
  up_->setArrowType(Qt::UpArrow);
  // Clicking an arrow leaves the keyboard focus where it was.
  up_->setFocusPolicy(Qt::NoFocus);
  down_ = new QToolButton(this);
  down_->setObjectName(QStringLiteral("DownButton"));
  down_->setArrowType(Qt::DownArrow);
  down_->setFocusPolicy(Qt::NoFocus);
  connect(up_, &QToolButton::clicked, this, &TSpinButton::UpClick);
  connect(down_, &QToolButton::clicked, this, &TSpinButton::DownClick);
}

void TSpinButton::resizeEvent(QResizeEvent*) {
  // An odd height goes to the down arrow: 21 pixels give up 10 and down 11.
  const int h = height() / 2;
  up_->setGeometry(0, 0, width(), h);
  down_->setGeometry(0, h, width(), height() - h);
}

}  // namespace orvex
