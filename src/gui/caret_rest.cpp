/*
 * Watches input across the whole application and switches the caret's blink. A single-shot timer,
 * restarted by every key, click, input-method or focus event, calls Rest when it runs out. The
 * next such event calls Wake.
 */
#include "gui/caret_rest.h"

#include <QApplication>
#include <QEvent>
#include <QStyleHints>

namespace orvex {

TCaretRest::TCaretRest(int restMs, QObject* parent) : QObject(parent) {
  // This is read before any rest, so it holds the desktop's blink period for Wake to restore.
  flashTime_ = QGuiApplication::styleHints()->cursorFlashTime();
  rest_.setSingleShot(true);
  rest_.setInterval(restMs);
  connect(&rest_, &QTimer::timeout, this, [this] { Rest(); });
  qApp->installEventFilter(this);
  rest_.start();
}

TCaretRest::~TCaretRest() {
  // Wake puts the saved period back if the caret is still resting when this object goes.
  if (qApp) qApp->removeEventFilter(this);
  Wake();
}

bool TCaretRest::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
      Wake();
      rest_.start();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void TCaretRest::Rest() {
  if (resting_) return;
  resting_ = true;
  // A flash time of 0 shows the caret steadily, without a timer.
  QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void TCaretRest::Wake() {
  if (!resting_) return;
  resting_ = false;
  QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

}  // namespace orvex
