#pragma once
// A header drawn as white rich text on a vertical gradient; reports where it was pressed.
#include <QLabel>

namespace vestrel {

class HeaderLabel : public QLabel {
  Q_OBJECT
 public:
  explicit HeaderLabel(QWidget* parent = nullptr);
  // Takes the header's HTML fragment as the window composes it.
  void setFragment(const QString& html);
  QString fragment() const { return fragment_; }

 signals:
  void pressed(int x, int y);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString fragment_;
};

}  // namespace vestrel
