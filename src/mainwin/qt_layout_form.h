#pragma once
// The main window's components seen as a TLayoutForm, for SaveDims and
// ScaleDims.
#include <QWidget>
#include <memory>
#include <vector>

#include "gui/qt_scaling.h"
#include "mainwin/layout.h"

namespace orvex {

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

}  // namespace orvex
