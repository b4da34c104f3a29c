/*
 * Draws a caption as an underlined link and turns a left-button release inside its bounds into one
 * clicked signal.
 */
#include "app/window/link_label.h"

#include <QMouseEvent>

namespace vestrel {

LinkLabel::LinkLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral("QLabel { color: #1a4fa0; text-decoration: underline; } QLabel:disabled { color: #9a9a9a; }"));
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A press dragged off the label also ends here, as Qt keeps the mouse grabbed; the bounds test
  // drops it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void LinkLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

}  // namespace vestrel
