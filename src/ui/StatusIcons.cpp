/*
 * Paints the status pictures in code on transparent 16×16 pixmaps and serves them by index from
 * one table that is built on the first call. The drawing helpers start from Blank and differ in
 * shape; StatusIcon alone fixes the order and the colours. Since the table holds QPixmap objects,
 * that first call needs a running QGuiApplication.
 */
#include "ui/StatusIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace {
QPixmap Blank() {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  return p;
}

QPixmap Ball(const QColor &color) {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient starts up and to the left of the ball's centre at (8, 8), which gives the ball
  // its light spot.
  QRadialGradient g(6, 6, 8);
  g.setColorAt(0, color.lighter(160));
  g.setColorAt(1, color);
  p.setBrush(g);
  p.setPen(color.darker(150));
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  return pixmap;
}

QPixmap Arrow(const QColor &color, bool outlined) {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.moveTo(2, 6);
  path.lineTo(8, 6);
  path.lineTo(8, 2);
  path.lineTo(14, 8);
  path.lineTo(8, 14);
  path.lineTo(8, 10);
  path.lineTo(2, 10);
  path.closeSubpath();
  p.setPen(QPen(color.darker(140), 1));
  p.setBrush(outlined ? QBrush(Qt::NoBrush) : QBrush(color));
  p.drawPath(path);
  return pixmap;
}

QPixmap Check(const QColor &color) {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
  return pixmap;
}
} // namespace

const QPixmap &StatusIcon(int index) {
  static const std::array<QPixmap, kStatusIconCount> icons = {
      Ball(QColor(0, 176, 60)),         Ball(QColor(236, 204, 0)),
      Ball(QColor(220, 30, 30)),        Arrow(QColor(150, 150, 150), true),
      Arrow(QColor(0, 160, 60), false), Check(QColor(160, 160, 160)),
      Check(QColor(0, 160, 60))};
  // An index outside the table falls back to the green ball: both -1 and 7 give icons[0].
  return icons[static_cast<size_t>(index < 0 || index >= kStatusIconCount ? 0 : index)];
}
