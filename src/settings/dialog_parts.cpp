/*
 * Each builder makes one control as a child of parent, so the parent's Qt object tree owns and
 * deletes it, places it at a fixed position and size, and reads its text as Latin-1. Buttons,
 * check boxes and radio buttons also take an object name, which lets code look the control up
 * again with findChild.
 */
#include "settings/dialog_parts.h"

#include "gui/qt_scaling.h"

namespace orvex::parts {

QFrame* Group(QWidget* parent, int x, int y, int w, int h) {
  auto* f = new QFrame(parent);
  f->setFrameShape(QFrame::Panel);
  f->setFrameShadow(QFrame::Raised);
  f->setGeometry(x, y, w, h);
  return f;
}

QLabel* Title(QWidget* parent, const char* text, int x, int y, int w, int h, int points) {
  auto* l = new QLabel(QString::fromLatin1(text), parent);
  // Title is bold at the given point size, 10 unless the caller asks otherwise.
  SetArialFont(l, points, true);
  l->setAlignment(Qt::AlignCenter);
  l->setGeometry(x, y, w, h);
  return l;
}

QLabel* Label(QWidget* parent, const char* text, int x, int y, int w, int h) {
  auto* l = new QLabel(QString::fromLatin1(text), parent);
  l->setGeometry(x, y, w, h);
  return l;
}

QPushButton* Button(QWidget* parent, const char* caption, const char* name, int x, int y, int w, int h) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  // Without this a button that takes the focus would become the default and answer the Enter key.
  b->setAutoDefault(false);
  b->setGeometry(x, y, w, h);
  return b;
}

QCheckBox* Check(QWidget* parent, const char* caption, const char* name, int x, int y, int w, int h) {
  auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setGeometry(x, y, w, h);
  return c;
}

QRadioButton* Radio(QWidget* parent, const char* caption, const char* name, int x, int y, int w, int h) {
  auto* r = new QRadioButton(QString::fromLatin1(caption), parent);
  r->setObjectName(QString::fromLatin1(name));
  r->setGeometry(x, y, w, h);
  return r;
}

}  // namespace orvex::parts
