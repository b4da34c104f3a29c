#pragma once
// An underlined link caption with a hand cursor; clicked once per release of the left button over it.
#include <QLabel>

namespace vestrel {

class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit LinkLabel(const QString& caption, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  // Qt delivers no mouse events to a disabled widget, so a disabled link cannot open anything.
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
};

}  // namespace vestrel
