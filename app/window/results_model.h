#pragma once
// The results list's model: one row per entry of the visible-index list, texts asked of the core.
#include <QAbstractTableModel>

namespace vestrel {

struct AppState;

class ResultsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ResultsModel(AppState& state, QObject* parent = nullptr) : QAbstractTableModel(parent), state_(state) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The visible-index list was rebuilt.
  void reload();
  // Ticks or captions changed; the rows stay.
  void repaint();

 private:
  AppState& state_;
  int rows_ = 0;  // the count the view was last told, so a rebuild in the core cannot outrun it
};

}  // namespace vestrel
