#pragma once

#include <QString>
#include <QStyledItemDelegate>

// A path, a file name or a date shown inside right-to-left text reads left to
// right as a whole: without this, "/tmp/a/archive" shows as "tmp/a/archive/"
// and "0001.jpg" as "jpg.0001". The text is wrapped in a left-to-right isolate
// (U+2066 … U+2069), with a left-to-right mark after each folder separator;
// the stored value stays as it is.
QString LeftToRightText(const QString &text);

// Shows the cells of a grid column as left-to-right text; the model's data
// are not touched.
class LeftToRightDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant &value, const QLocale &locale) const override;
};
