#pragma once

#include <QImage>
#include <QScrollArea>
#include <QSize>

class QLabel;

// Shows one archived page. A page is first shown fitted to the view, decoded
// at a reduced scale; the full picture is decoded only when the zoom needs it.
// Dragging with the mouse scrolls the picture.
class TImageView : public QScrollArea {
  Q_OBJECT
public:
  explicit TImageView(QWidget *parent = nullptr);

  // False when the file cannot be read; the previous picture then stays. A picture is
  // shown fitted, unless the view keeps the zoom the operator chose for the one before.
  bool LoadFile(const QString &fileName);
  // Paging through a book keeps the zoom and the place in the page (the review).
  void SetKeepsZoom(bool keeps) { m_keepsZoom = keeps; }
  void Clear();
  bool HasImage() const { return !m_fullSize.isEmpty(); }

  double Zoom() const { return m_zoom; } // percent of the full size
  void SetZoom(double percent);
  void FitHeight();
  void FitWidth();
  void FitBest();
  // The pixel size of the picture as decoded now (smaller than the full size when fitted).
  QSize DecodedSize() const { return m_decoded.size(); }
  QSize FullSize() const { return m_fullSize; }

signals:
  // The zoom of the picture on display; a negative value when there is none.
  void zoomChanged(double percent);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void Render();
  QSize ViewSize() const;

  QLabel *m_label;
  QString m_fileName;
  QSize m_fullSize;
  QImage m_decoded;
  double m_zoom = 100.0;
  bool m_fitted = false;
  bool m_keepsZoom = false;
  QPoint m_dragStart;
};

// A label beside the zoom buttons that shows view's zoom as a whole percentage ("75%").
QLabel *ZoomLabel(const char *name, TImageView *view);
QString ZoomText(double percent);

// Decodes an image file at the smallest scale that still covers target
// (JPEG files are scaled while they are decoded); an empty target decodes it whole.
QImage DecodeForDisplay(const QString &fileName, const QSize &target, QSize *fullSize = nullptr);
