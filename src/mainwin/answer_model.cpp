/*
 * A flat list model over the search's answer items. SetItems swaps the whole vector under one
 * model reset. data converts a row's Latin-1 text only when a view asks for it, and gives the
 * record number under Qt::UserRole.
 */
#include "mainwin/answer_model.h"

namespace orvex {

void TAnswerModel::SetItems(const std::vector<TAnswerItem>& items) {
  beginResetModel();
  // Assigning over the last search's rows reuses their string buffers.
  items_ = items;
  endResetModel();
}

// Rows exist only under the invisible root; any valid parent has none, which keeps the model a
// plain list.
int TAnswerModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TAnswerModel::data(const QModelIndex& index, int role) const {
  // Invalid indexes and rows past the end give an empty QVariant rather than reading outside
  // items_.
  if (!index.isValid() || index.row() >= static_cast<int>(items_.size())) return {};
  const TAnswerItem& item = items_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromLatin1(item.Text.data(), static_cast<qsizetype>(item.Text.size()));
    case Qt::UserRole:
      return static_cast<qulonglong>(item.Number);
    default:
      return {};
  }
}

}  // namespace orvex
