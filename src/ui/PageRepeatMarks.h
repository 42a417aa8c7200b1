#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

class QPainter;
class QRect;

// The review grid's thumbnails, read once from the files that the image
// processor wrote beside each processed page.
class TThumbnailCache {
public:
  // An empty pixmap when the page has no thumbnail.
  QPixmap Get(const QString &processedPage, int height);
  void Clear() { m_pixmaps.clear(); }

private:
  QHash<QString, QPixmap> m_pixmaps;
};

// The mark of a page that seems to repeat another, drawn at the cell's side.
void PaintRepeatMark(QPainter *painter, const QRect &cell);

// Grid data role of the status cell: the row label of the page it seems to
// repeat, empty when none.
constexpr int kRepeatRole = Qt::UserRole + 1;
