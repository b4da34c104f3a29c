#include "app/window/results_model.h"

#include "engine/app_state.h"
#include "results/results_list.h"

namespace vestrel {

int ResultsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kListColumns; }

// Only the asked cell is made: a repaint asks for every cell of the rows on screen, one by one.
QVariant ResultsModel::data(const QModelIndex& index, int role) const {
  const int row = index.row();
  if (row < 0 || static_cast<size_t>(row) >= state_.Visible.size()) return {};
  if (role == Qt::CheckStateRole && index.column() == 0)
    return state_.Files[static_cast<size_t>(state_.Visible[static_cast<size_t>(row)])].Checked ? Qt::Checked : Qt::Unchecked;
  if (role != Qt::DisplayRole) return {};
  return QString::fromStdString(list_cell(state_, row, index.column()));
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= kListColumns - 1) return {};
  return QString::fromStdString(state_.text(27 + section));
}

// Ticks are the core's business (click and space handlers), so the cells are not user-checkable.
Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ResultsModel::reload() {
  beginResetModel();
  rows_ = static_cast<int>(state_.Visible.size());
  endResetModel();
}

void ResultsModel::repaint() {
  if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, kListColumns - 1));
  emit headerDataChanged(Qt::Horizontal, 0, kListColumns - 1);
}

}  // namespace vestrel
