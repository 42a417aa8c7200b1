#include "ui/NamedWidgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

QPushButton *NamedButton(const char *name, const QString &caption, const QString &hint) {
  auto *button = new QPushButton(caption);
  button->setObjectName(QLatin1String(name));
  if (!hint.isEmpty())
    button->setToolTip(hint);
  return button;
}

QLabel *NamedLabel(const char *name, const QString &text) {
  auto *label = new QLabel(text);
  label->setObjectName(QLatin1String(name));
  return label;
}

bool IsEnterKey(const QEvent *event) {
  if (event->type() != QEvent::KeyPress)
    return false;
  const int key = static_cast<const QKeyEvent *>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}
