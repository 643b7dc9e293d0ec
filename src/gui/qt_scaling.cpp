#include "gui/qt_scaling.h"

#include <QFont>
#include <QVariant>
#include <cmath>

namespace orvex {

namespace {
constexpr const char* PointsProperty = "orvexPoints";

// MulDiv: the product rounded to the nearest integer, halves away from zero.
int MulDiv(int v, int num, int den) {
  return static_cast<int>(std::lround(static_cast<double>(v) * num / den));
}
}  // namespace

int PointsToPixels(int points) { return MulDiv(points, 96, 72); }

void SetArialFont(QWidget* w, int points, bool bold) {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(std::max(1, PointsToPixels(points)));
  f.setBold(bold);
  w->setFont(f);
  w->setProperty(PointsProperty, points);
}

int FontPoints(const QWidget* w) {
  const QVariant v = w->property(PointsProperty);
  if (v.isValid()) return v.toInt();
  return MulDiv(w->font().pixelSize() > 0 ? w->font().pixelSize() : 13, 72, 96);
}

void ScaleAndCentreDialog(QWidget* dialog, int percent, int screenWidth, int screenHeight) {
  if (percent != 100) {
    for (QWidget* c : dialog->findChildren<QWidget*>()) {
      if (c->isWindow()) continue;
      const QRect r = c->geometry();
      c->setGeometry(MulDiv(r.x(), percent, 100), MulDiv(r.y(), percent, 100),
                     MulDiv(r.width(), percent, 100), MulDiv(r.height(), percent, 100));
      SetArialFont(c, std::max(1, MulDiv(FontPoints(c), percent, 100)), c->font().bold());
    }
    const QSize s = dialog->size();
    const QSize scaled(MulDiv(s.width(), percent, 100), MulDiv(s.height(), percent, 100));
    if (dialog->minimumSize() == dialog->maximumSize())
      dialog->setFixedSize(scaled);
    else
      dialog->resize(scaled);
    SetArialFont(dialog, std::max(1, MulDiv(FontPoints(dialog), percent, 100)), dialog->font().bold());
  }
  dialog->move(CentredOrigin(screenWidth, dialog->width()), CentredOrigin(screenHeight, dialog->height()));
}

}  // namespace orvex
