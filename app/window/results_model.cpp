#include "app/window/results_model.h"

#include "engine/app_state.h"
#include "results/results_list.h"

namespace vestrel {

int ResultsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kListColumns; }

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole && !(role == Qt::CheckStateRole && index.column() == 0)) return {};
  const auto row = list_row(state_, index.row());
  if (!row) return {};
  if (role == Qt::CheckStateRole) return row->Checked ? Qt::Checked : Qt::Unchecked;
  return QString::fromStdString(row->Cells[static_cast<size_t>(index.column())]);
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
