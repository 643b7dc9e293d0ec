#include "mainwin/menu_alt_guard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace orvex {

TMenuAltGuard::TMenuAltGuard(QWidget& window) : QObject(&window), window_(window) {
  // On the application: the copies come to the window's native window, which
  // a change of the stay-on-top style replaces.
  QCoreApplication::instance()->installEventFilter(this);
}

TMenuAltGuard::~TMenuAltGuard() { QCoreApplication::instance()->removeEventFilter(this); }

bool TMenuAltGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || event->spontaneous()) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  // The two keys the menu bar watches for.
  if (key != Qt::Key_Alt && key != Qt::Key_Meta) return false;
  return watched == window_.windowHandle();
}

}  // namespace orvex
