#include "ui/PathText.h"

QString LeftToRightText(const QString &text) {
  if (text.isEmpty())
    return text;
  // A left-to-right mark after each separator keeps folders with Persian
  // names in their order from the left instead of one reversed run.
  QString shown;
  shown.reserve(text.size() + 8);
  shown += QChar(0x2066);
  for (const QChar c : text) {
    shown += c;
    if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
      shown += QChar(0x200E);
  }
  shown += QChar(0x2069);
  return shown;
}

QString LeftToRightDelegate::displayText(const QVariant &value, const QLocale &locale) const {
  return LeftToRightText(QStyledItemDelegate::displayText(value, locale));
}
