/*
 * Paints small icons in code onto transparent pixmaps, so no image files are loaded. Each function
 * picks its shapes or colours from the index or hue it is given, and the tree's root type shares
 * the computer picture with the folder images.
 */
#include "app/window/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vestrel {

namespace {

QPixmap blank(int w, int h) {
  QPixmap pm(w, h);
  // A new QPixmap holds undefined pixels, so it is cleared before anything is painted.
  pm.fill(Qt::transparent);
  return pm;
}

// The tab goes first so that the body covers its lower edge. Coordinates ending in .5 let the
// one-pixel outline fall on whole pixels instead of blurring across two.
void draw_folder(QPainter& p, QColor body) {
  p.setPen(body.darker(160));
  p.setBrush(body.darker(115));
  p.drawRoundedRect(QRectF(1.5, 3.5, 6, 3), 1, 1);
  p.setBrush(body);
  p.drawRoundedRect(QRectF(1.5, 5.5, 13, 9), 1.5, 1.5);
}

}  // namespace

QIcon folder_picture(int index) {
  QPixmap pm = blank(16, 16);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case 0:  // computer: a screen on a foot
      p.setPen(QColor(40, 60, 90));
      p.setBrush(QColor(110, 160, 220));
      p.drawRoundedRect(QRectF(1.5, 1.5, 13, 9), 1.5, 1.5);
      p.setBrush(QColor(60, 70, 90));
      p.drawRect(QRectF(5.5, 11.5, 5, 1.5));
      p.drawRect(QRectF(3.5, 13.5, 9, 1.5));
      break;
    case 1:  // drive: a flat box with a lamp
      p.setPen(QColor(70, 70, 70));
      p.setBrush(QColor(200, 200, 205));
      p.drawRoundedRect(QRectF(0.5, 5.5, 15, 6), 1.5, 1.5);
      p.setBrush(QColor(40, 200, 70));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRectF(11.5, 7.5, 2.5, 2.5));
      break;
    case 2:
      draw_folder(p, QColor(240, 200, 90));
      break;
    default:  // deleted folder: greyed, with a red cross
      draw_folder(p, QColor(200, 200, 200));
      p.setPen(QPen(QColor(210, 40, 40), 2));
      p.drawLine(QPointF(8, 8), QPointF(14, 14));
      p.drawLine(QPointF(14, 8), QPointF(8, 14));
      break;
  }
  return QIcon(pm);
}

// The hue moves 47 degrees per index, wrapping at 360: index 1 gives 47 and index 8 gives 376 %
// 360 = 16.
QIcon type_picture(int index) {
  if (index == 0) return folder_picture(0);
  QPixmap pm = blank(16, 16);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // A page with a folded corner, tinted per type so that neighbours in the tree differ.
  const QColor tint = QColor::fromHsv((index * 47) % 360, 120, 235);
  QPainterPath page;
  page.moveTo(3.5, 1.5);
  page.lineTo(10.5, 1.5);
  page.lineTo(13.5, 4.5);
  page.lineTo(13.5, 14.5);
  page.lineTo(3.5, 14.5);
  page.closeSubpath();
  p.setPen(tint.darker(200));
  p.setBrush(tint);
  p.drawPath(page);
  p.setBrush(Qt::white);
  // The flap's slanted side is the page's cut corner, from (10.5, 1.5) to (13.5, 4.5).
  p.drawPolygon(QPolygonF({QPointF(10.5, 1.5), QPointF(10.5, 4.5), QPointF(13.5, 4.5)}));
  return QIcon(pm);
}

QIcon language_tile(const QString& code, int hue) {
  QPixmap pm = blank(26, 16);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // fromHsv takes hues up to 359, so a larger one wraps: 400 becomes 40.
  p.setBrush(QColor::fromHsv(hue % 360, 170, 190));
  p.drawRoundedRect(QRectF(0.5, 0.5, 25, 15), 3, 3);
  QFont font = p.font();
  // A size in pixels ties the text to the 16-pixel tile, whatever the screen's DPI.
  font.setPixelSize(9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 0, 26, 16), Qt::AlignCenter, code.toUpper());
  return QIcon(pm);
}

}  // namespace vestrel
