#pragma once

#include <QLabel>

// A one-line label whose text, when wider than the label, is drawn cut with "…" at its
// end; text() keeps the whole text, and the tooltip shows it while it is cut. The label
// never asks for more width than its layout gives it.
class TElidedLabel : public QLabel {
  Q_OBJECT
public:
  explicit TElidedLabel(QWidget *parent = nullptr);

  // What is drawn in the label's present width.
  QString ShownText() const;

  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
};
