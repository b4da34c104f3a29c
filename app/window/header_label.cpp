#include "app/window/header_label.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace vestrel {

HeaderLabel::HeaderLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void HeaderLabel::setFragment(const QString& html) {
  fragment_ = html;
  // The fragments name an HTML font size of 11 (meant as points); Qt reads size as a 1-7 scale.
  QString shown = html;
  shown.replace(QStringLiteral("size=\"11\""), QStringLiteral("style=\"font-size:9pt\""));
  // The tabs run from the window's leading edge, where a press on the header expects them: a mark of the
  // window's direction after each piece keeps two tab names of the other direction from swapping places.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  shown.replace(QStringLiteral("</FONT>"), rtl ? QStringLiteral("</FONT>&#8207;") : QStringLiteral("</FONT>&#8206;"));
  setText((rtl ? QStringLiteral("<p dir=\"rtl\">") : QStringLiteral("<p dir=\"ltr\">")) + shown + QStringLiteral("</p>"));
}

void HeaderLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange && !fragment_.isEmpty()) setFragment(fragment_);
}

void HeaderLabel::mousePressEvent(QMouseEvent* event) {
  emit pressed(static_cast<int>(event->position().x()), static_cast<int>(event->position().y()));
  QLabel::mousePressEvent(event);
}

void HeaderLabel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  const bool on = isEnabled();
  g.setColorAt(0, on ? QColor(92, 128, 190) : QColor(150, 150, 160));
  g.setColorAt(1, on ? QColor(40, 70, 130) : QColor(110, 110, 120));
  p.fillRect(rect(), g);
  p.end();
  QLabel::paintEvent(event);
}

}  // namespace vestrel
