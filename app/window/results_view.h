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
  // The name and path columns share the width the other columns leave, never narrower than these.
  void spreadNameColumns(int name_width, int path_width);
  // The whole text of the cell at a point of the viewport when the cell cuts it short, else empty.
  QString cutTextAt(const QPoint& at) const;

 signals:
  void leftClickCell(int row, int column, bool shift);
  void keyDown(int key);
  void exited();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void spread();
  int name_width_ = 0;
  int path_width_ = 0;
};

}  // namespace vestrel
