#pragma once
// What the GUI tests look at on the widgets themselves: how many lines an
// open drop-down list shows, and which check box or radio button captions do
// not fit beside their indicators.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <string>
#include <vector>

namespace orvex::testing {

// Opens the list, counts the lines shown whole, and closes it again.
inline int VisibleListRows(QComboBox* combo) {
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  if (!QTest::qWaitForWindowExposed(view->window())) return -1;
  int rows = 0;
  for (int i = 0; i < combo->count(); ++i) {
    const QRect r = view->visualRect(combo->model()->index(i, 0));
    if (r.top() >= 0 && r.bottom() < view->viewport()->height()) ++rows;
  }
  combo->hidePopup();
  return rows;
}

// "name: caption" for each check box and radio button under root whose caption
// is cut: wider than the room its style leaves beside the indicator, or an
// indicator taller than the button.
inline std::vector<std::string> ClippedCaptions(QWidget* root) {
  std::vector<std::string> out;
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
    const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
    if (!check && !qobject_cast<QRadioButton*>(b)) continue;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QRect room = b->style()->subElementRect(
        check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, b);
    const QRect mark = b->style()->subElementRect(
        check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &opt, b);
    const QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
    if (text.width() > room.width() || mark.height() > b->height())
      out.push_back(b->objectName().toStdString() + ": " + b->text().toStdString() + " (" +
                    std::to_string(text.width()) + " in " + std::to_string(room.width()) + ")");
  }
  return out;
}

}  // namespace orvex::testing
