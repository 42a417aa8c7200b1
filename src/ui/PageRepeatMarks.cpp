/*
 * Supplies scaled page thumbnails from a cache and paints the repeat mark in a grid cell.
 */
#include "ui/PageRepeatMarks.h"

#include "import/PageLooks.h"

#include <QImage>
#include <QPainter>
#include <QRect>

QPixmap TThumbnailCache::Get(const QString &processedPage, int height) {
  // The height is part of the key, so one page can be held at several sizes.
  const QString key = processedPage + QLatin1Char('@') + QString::number(height);
  const auto found = m_pixmaps.constFind(key);
  if (found != m_pixmaps.constEnd())
    return *found;
  QImage image(ThumbnailFileName(processedPage), "JPG");
  QPixmap pixmap;
  if (!image.isNull())
    pixmap = QPixmap::fromImage(image.scaledToHeight(height, Qt::SmoothTransformation));
  // An empty pixmap is stored too, so a missing thumbnail is not looked for again until Clear.
  m_pixmaps.insert(key, pixmap);
  return pixmap;
}

void PaintRepeatMark(QPainter *painter, const QRect &cell) {
  // A cell 20 high gives a mark of 14, placed 3 below its top.
  const int size = std::min(cell.height() - 4, 14);
  const QRect mark(cell.left() + 3, cell.top() + (cell.height() - size) / 2, size, size);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(QColor(200, 90, 0), 1.5));
  painter->setBrush(QColor(255, 170, 60));
  painter->drawRoundedRect(mark, 3, 3);
  painter->setPen(Qt::white);
  QFont font = painter->font();
  font.setBold(true);
  font.setPixelSize(size - 3);
  painter->setFont(font);
  painter->drawText(mark, Qt::AlignCenter, QStringLiteral("2"));
  painter->restore();
}
