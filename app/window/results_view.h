#pragma once
// The results list: a table over the model; clicks, keys and focus loss go to the window's handlers.
#include <QTableView>

namespace vestrel {

class ResultsView : public QTableView {
  Q_OBJECT
 public:
  explicit ResultsView(QWidget* parent = nullptr);
  // The selected row, or -1.
  int selectedRow() const;

 signals:
  void leftClickCell(int row, int column, bool shift);
  void keyDown(int key);
  void exited();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace vestrel
