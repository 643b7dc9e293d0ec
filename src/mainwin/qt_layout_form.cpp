/*
 * Adapts a set of widgets to TLayoutForm, so that layout code can read and rescale them. Each
 * added widget becomes a Part that reads and writes its geometry and its Arial point size. The
 * form itself answers for the client widget's size.
 */
#include "mainwin/qt_layout_form.h"

namespace orvex {

// Holds the widget without owning it, so the widget must outlive the form.
class TQtLayoutForm::Part : public TLayoutComponent {
 public:
  Part(QWidget* w, TComponentKind k) : w_(w), k_(k) {}
  TComponentKind Kind() const override { return k_; }
  TBounds Bounds() const override {
    const QRect r = w_->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
  }
  void SetBounds(const TBounds& b) override { w_->setGeometry(b.Left, b.Top, b.Width, b.Height); }
  int FontSize() const override { return FontPoints(w_); }
  // Keeps the widget's bold setting while the size changes.
  void SetFontSize(int points) override { SetArialFont(w_, points, w_->font().bold()); }

 private:
  QWidget* w_;
  TComponentKind k_;
};

void TQtLayoutForm::Add(QWidget* w, TComponentKind kind) {
  parts_.push_back(std::make_unique<Part>(w, kind));
  widgets_.push_back(w);
}

// Only check boxes, radio buttons and radio groups are touched here: their indicators, and those
// of their children, are scaled.
void TQtLayoutForm::SetScale(double scale) {
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const TComponentKind k = parts_[i]->Kind();
    if (k == TComponentKind::CheckBox || k == TComponentKind::RadioButton || k == TComponentKind::RadioGroup)
      SetIndicatorScaleAll(widgets_[i], scale);
  }
}

int TQtLayoutForm::ClientWidth() const { return client_->width(); }
int TQtLayoutForm::ClientHeight() const { return client_->height(); }
// Fixed, so the client area cannot be resized away from the laid-out size.
void TQtLayoutForm::SetClientSize(int width, int height) { client_->setFixedSize(width, height); }

}  // namespace orvex
