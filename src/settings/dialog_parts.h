#pragma once
// Small builders for the dialogs' fixed-position controls.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace orvex::parts {

// A raised frame, as the dialogs group their controls.
QFrame* Group(QWidget* parent, int x, int y, int w, int h);
// A bold label centred over width w.
QLabel* Title(QWidget* parent, const char* text, int x, int y, int w, int h = 18, int points = 10);
QLabel* Label(QWidget* parent, const char* text, int x, int y, int w, int h = 18);
QPushButton* Button(QWidget* parent, const char* caption, const char* name, int x, int y, int w = 75, int h = 23);
QCheckBox* Check(QWidget* parent, const char* caption, const char* name, int x, int y, int w, int h = 18);
QRadioButton* Radio(QWidget* parent, const char* caption, const char* name, int x, int y, int w, int h = 18);

}  // namespace orvex::parts
