#pragma once
// The rows of the answer list, as the list view reads them: the texts stay
// the search's own Latin-1 strings and become QStrings only for the rows
// that are drawn or asked for.
#include <QAbstractListModel>
#include <vector>

#include "search/answer_list.h"

namespace orvex {

class TAnswerModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // All lines at once, with one reset of the views (one layout, one repaint,
  // one change on the accessibility bus). Qt::UserRole holds a line's ZIP
  // record number (0 for lines that name no ZIP code).
  void SetItems(const std::vector<TAnswerItem>& items);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<TAnswerItem> items_;
};

}  // namespace orvex
