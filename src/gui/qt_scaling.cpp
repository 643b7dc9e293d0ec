#include "gui/qt_scaling.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleFactory>
#include <QVariant>
#include <cmath>

namespace orvex {

namespace {
constexpr const char* PointsProperty = "orvexPoints";

// MulDiv: the product rounded to the nearest integer, halves away from zero.
int MulDiv(int v, int num, int den) {
  return static_cast<int>(std::lround(static_cast<double>(v) * num / den));
}

constexpr const char* IndicatorScaleProperty = "orvexIndicatorScale";

// The desktop's style with two changes for the widgets that ask for it:
// drop-down lists open as lists (so that their row count holds), and check
// marks and radio circles follow the widget's indicator factor.
class TLayoutStyle : public QProxyStyle {
 public:
  explicit TLayoutStyle(QStyle* base) : QProxyStyle(base) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight:
      case PM_CheckBoxLabelSpacing:
      case PM_RadioButtonLabelSpacing: {
        const double f = widget ? widget->property(IndicatorScaleProperty).toDouble() : 0.0;
        return f > 0.0 ? std::max(1, static_cast<int>(std::lround(base * f))) : base;
      }
      default: return base;
    }
  }
};

// One instance for the whole program, over the style the application uses.
QStyle* LayoutStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new TLayoutStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(qApp);
  }
  return style;
}
}  // namespace

void SetIndicatorScale(QWidget* w, double factor) {
  w->setProperty(IndicatorScaleProperty, factor);
  // Setting the style (again) also drops the size the widget worked out before.
  w->setStyle(LayoutStyle());
  w->update();
}

void SetIndicatorScaleAll(QWidget* w, double factor) {
  auto isIndicator = [](QWidget* c) { return qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c); };
  if (isIndicator(w)) SetIndicatorScale(w, factor);
  for (QWidget* c : w->findChildren<QWidget*>())
    if (!c->isWindow() && isIndicator(c)) SetIndicatorScale(c, factor);
}

void SetDropDownRows(QComboBox* combo, int rows) {
  combo->setMaxVisibleItems(rows);
  combo->setStyle(LayoutStyle());
}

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

namespace {
// A dialog's text never outgrows the box that holds it: the font's pixel size
// follows the factor, rounded down. (Whole points rounded to the nearest would
// make the 13-pixel font 11 pixels at 75 percent and 27 at 200, and cut
// captions that fit at the design size.)
void ScaleDialogFont(QWidget* w, int percent) {
  const int points = FontPoints(w);
  const int pixels = w->font().pixelSize() > 0 ? w->font().pixelSize() : PointsToPixels(points);
  SetArialFont(w, std::max(1, MulDiv(points, percent, 100)), w->font().bold());
  QFont f = w->font();
  f.setPixelSize(std::max(1, pixels * percent / 100));
  w->setFont(f);
}
}  // namespace

void ScaleAndCentreDialog(QWidget* dialog, int percent, int screenWidth, int screenHeight) {
  if (percent != 100) {
    for (QWidget* c : dialog->findChildren<QWidget*>()) {
      if (c->isWindow()) continue;
      const QRect r = c->geometry();
      c->setGeometry(MulDiv(r.x(), percent, 100), MulDiv(r.y(), percent, 100),
                     MulDiv(r.width(), percent, 100), MulDiv(r.height(), percent, 100));
      ScaleDialogFont(c, percent);
    }
    const QSize s = dialog->size();
    const QSize scaled(MulDiv(s.width(), percent, 100), MulDiv(s.height(), percent, 100));
    if (dialog->minimumSize() == dialog->maximumSize())
      dialog->setFixedSize(scaled);
    else
      dialog->resize(scaled);
    ScaleDialogFont(dialog, percent);
    SetIndicatorScaleAll(dialog, percent / 100.0);
  }
  dialog->move(CentredOrigin(screenWidth, dialog->width()), CentredOrigin(screenHeight, dialog->height()));
}

}  // namespace orvex
