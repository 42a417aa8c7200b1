/*
 * Draws a label's text shortened to its present width, while text() stays whole. ShownText works
 * out the cut afresh for painting and for the tooltip, so both follow a resize.
 */
#include "ui/ElidedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString TElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize TElidedLabel::minimumSizeHint() const {
  return {0, QLabel::minimumSizeHint().height()};
}

bool TElidedLabel::event(QEvent *event) {
  // The tooltip is set just before the base class shows it.
  if (event->type() == QEvent::ToolTip)
    setToolTip(ShownText() == text() ? QString() : text());
  return QLabel::event(event);
}

void TElidedLabel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, contentsRect(),
                        QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), ShownText(), foregroundRole());
}
