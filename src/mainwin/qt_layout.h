#pragma once
// Qt side of the layout arithmetic: fonts kept in points at 96 dots per inch
// (so that a size renders the same pixels on every screen), the window's
// components seen as a TLayoutForm, and the scaling and centring of dialogs.
#include <QWidget>
#include <memory>
#include <vector>

#include "mainwin/layout.h"

class QComboBox;

namespace orvex {

// Pixel height of a font of this many points at 96 dots per inch.
int PointsToPixels(int points);
// Sets an Arial font of this many points on w (bold when asked) and records
// the point size for the design record.
void SetArialFont(QWidget* w, int points, bool bold = false);
int FontPoints(const QWidget* w);

// Check marks and radio circles drawn at this factor of the style's size,
// so that they shrink and grow with their captions (for a check box or radio
// button; the widget's own choice wins over the one it inherits).
void SetIndicatorScale(QWidget* w, double factor);
// Every check box and radio button in w, w included.
void SetIndicatorScaleAll(QWidget* w, double factor);
// A drop-down list that opens as a list of at most rows lines, whatever the
// desktop style would do (some open a menu as tall as the screen).
void SetDropDownRows(QComboBox* combo, int rows);

// The components of a window in component order, with their kinds.
class TQtLayoutForm : public TLayoutForm {
 public:
  // client: the widget whose size is the window's client area.
  explicit TQtLayoutForm(QWidget* client) : client_(client) {}
  void Add(QWidget* w, TComponentKind kind);

  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientSize(int width, int height) override;
  void SetScale(double scale) override;
  int ComponentCount() const override { return static_cast<int>(parts_.size()); }
  TLayoutComponent& Component(int index) override { return *parts_[static_cast<std::size_t>(index)]; }

 private:
  class Part;
  QWidget* client_;
  std::vector<std::unique_ptr<TLayoutComponent>> parts_;
  std::vector<QWidget*> widgets_;  // parts_' widgets, in the same order
};

// Scales a dialog and every child widget (bounds and fonts) by percent, as
// dialogs do when shown, then centres it on a screen of that size.
void ScaleAndCentreDialog(QWidget* dialog, int percent, int screenWidth, int screenHeight);

}  // namespace orvex
