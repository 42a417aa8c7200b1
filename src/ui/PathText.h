#pragma once

#include <QString>
#include <QStyledItemDelegate>

// A path, a file name or a date shown inside right-to-left text reads left to
// right as a whole: without this, "/tmp/a/archive" shows as "tmp/a/archive/"
// and "0001.jpg" as "jpg.0001". The text is wrapped in a left-to-right isolate
// (U+2066 … U+2069), with a left-to-right mark after each folder separator;
// the stored value stays as it is.
QString LeftToRightText(const QString &text);

// A Persian line that names files or packages (001230045N, 001230045N007.jpg,
// 01-a.bin) shows each name left to right where it stands: a name that starts with a
// digit would otherwise be split, its digits placed as an Arabic number on the other
// side of its letters. Every run of Latin letters, digits and ". _ -" that starts with
// a digit and holds a letter gets an isolate of its own; text already inside an isolate
// and plain numbers stay as they are.
QString LeftToRightNames(const QString &line);

// Shows the cells of a grid column as left-to-right text; the model's data
// are not touched.
class LeftToRightDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant &value, const QLocale &locale) const override;
};
