#include "ui/TImageView.h"

#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

QImage DecodeForDisplay(const QString &fileName, const QSize &target, QSize *fullSize) {
  QImageReader reader(fileName);
  reader.setAutoTransform(false);
  const QSize full = reader.size();
  if (fullSize)
    *fullSize = full;
  // Scales down only, keeping the proportions: a 2000×3000 page for an 800×600 target is read at
  // 400×600. When the reader cannot tell the size beforehand, the picture is read whole.
  if (!full.isEmpty() && !target.isEmpty() &&
      (target.width() < full.width() || target.height() < full.height()))
    reader.setScaledSize(full.scaled(target, Qt::KeepAspectRatio));
  return reader.read();
}

TImageView::TImageView(QWidget *parent) : QScrollArea(parent), m_label(new QLabel) {
  setAlignment(Qt::AlignCenter);
  setBackgroundRole(QPalette::Dark);
  // Scrolling by dragging follows the picture, whatever the window's direction.
  setLayoutDirection(Qt::LeftToRight);
  m_label->setObjectName(QStringLiteral("ieMainImage"));
  m_label->setAlignment(Qt::AlignCenter);
  setWidget(m_label);
  m_label->installEventFilter(this);
  viewport()->installEventFilter(this);
}

// At least 16 pixels each way, so that a collapsed viewport still gives a decode target that is
// not empty and a zoom above zero.
QSize TImageView::ViewSize() const {
  return viewport()->size().expandedTo(QSize(16, 16));
}

bool TImageView::LoadFile(const QString &fileName) {
  QSize full;
  const QImage image = DecodeForDisplay(fileName, ViewSize(), &full);
  if (image.isNull())
    return false;
  const bool keep = m_keepsZoom && HasImage() && !m_fitted;
  const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
  m_fileName = fileName;
  m_fullSize = full;
  m_decoded = image;
  if (!keep) {
    FitBest();
    return true;
  }
  Render();
  horizontalScrollBar()->setValue(scrolled.x());
  verticalScrollBar()->setValue(scrolled.y());
  return true;
}

void TImageView::Clear() {
  m_fileName.clear();
  m_fullSize = {};
  m_decoded = {};
  m_label->clear();
  m_label->resize(0, 0);
  emit zoomChanged(-1.0);
}

void TImageView::SetZoom(double percent) {
  if (!HasImage())
    return;
  // Ends the refitting on resize. FitHeight and FitWidth come through here too, so their zoom
  // stays as it is when the window changes.
  m_fitted = false;
  m_zoom = std::clamp(percent, 1.0, 1000.0);
  Render();
}

void TImageView::FitHeight() {
  if (HasImage())
    SetZoom(100.0 * ViewSize().height() / m_fullSize.height());
}

void TImageView::FitWidth() {
  if (HasImage())
    SetZoom(100.0 * ViewSize().width() / m_fullSize.width());
}

void TImageView::FitBest() {
  if (!HasImage())
    return;
  const QSize view = ViewSize();
  m_zoom = 100.0 * std::min(static_cast<double>(view.width()) / m_fullSize.width(),
                            static_cast<double>(view.height()) / m_fullSize.height());
  // Small pictures are not enlarged: 400×300 in an 800×600 view gives 200, which is cut to 100.
  m_zoom = std::min(m_zoom, 100.0);
  m_fitted = true;
  Render();
}

void TImageView::Render() {
  // The lower bound of 1 keeps a tiny side from vanishing: 40 pixels at 1 percent would round to
  // 0.
  const QSize shown(
      std::max(1, static_cast<int>(std::lround(m_fullSize.width() * m_zoom / 100.0))),
      std::max(1, static_cast<int>(std::lround(m_fullSize.height() * m_zoom / 100.0))));
  // Decode again only when the picture in memory is too small for this zoom.
  if (m_decoded.width() < shown.width() && m_decoded.size() != m_fullSize) {
    const QImage better = DecodeForDisplay(m_fileName, shown);
    // When the second decode fails, the smaller picture stays and is enlarged below instead of
    // leaving the view empty.
    if (!better.isNull())
      m_decoded = better;
  }
  const QImage scaled = m_decoded.size() == shown ? m_decoded
                                                  : m_decoded.scaled(shown, Qt::KeepAspectRatio,
                                                                     Qt::SmoothTransformation);
  m_label->setPixmap(QPixmap::fromImage(scaled));
  m_label->resize(scaled.size());
  emit zoomChanged(m_zoom);
}

void TImageView::resizeEvent(QResizeEvent *event) {
  QScrollArea::resizeEvent(event);
  if (m_fitted && HasImage())
    FitBest();
}

// Serves both the label and the viewport. Positions are global because the label itself moves
// while it is scrolled, which would distort positions measured from it.
bool TImageView::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonPress) {
    m_dragStart = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
    return true;
  }
  if (event->type() == QEvent::MouseMove &&
      (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton)) {
    const QPoint now = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
    const QPoint delta = now - m_dragStart;
    m_dragStart = now;
    // Subtracted, so the picture goes with the pointer: dragging 10 pixels to the right lowers the
    // scroll value by 10.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
    return true;
  }
  return QScrollArea::eventFilter(watched, event);
}

QString ZoomText(double percent) {
  return percent < 0 ? QString() : QString::number(std::lround(percent)) + QLatin1Char('%');
}

QLabel *ZoomLabel(const char *name, TImageView *view) {
  auto *label = new QLabel;
  label->setObjectName(QLatin1String(name));
  // Wide enough for the largest zoom SetZoom allows, so the label does not grow as digits are
  // added.
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("1000%")) + 4);
  label->setAlignment(Qt::AlignCenter);
  label->setToolTip(QStringLiteral("بزرگنمایی تصویر"));
  label->setText(ZoomText(view->HasImage() ? view->Zoom() : -1.0));
  QObject::connect(view, &TImageView::zoomChanged, label,
                   [label](double percent) { label->setText(ZoomText(percent)); });
  return label;
}
