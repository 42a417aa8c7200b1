/*
 * Creates buttons and labels without a parent and names them at once; the caller places them in a
 * layout or parent that takes ownership.
 */
#include "ui/NamedWidgets.h"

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
