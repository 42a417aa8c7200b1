#include "ui/PathText.h"

#include <algorithm>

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

namespace {
bool InName(QChar c) {
  return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char('.') ||
         c == QLatin1Char('_') || c == QLatin1Char('-');
}
} // namespace

QString LeftToRightNames(const QString &line) {
  QString shown;
  shown.reserve(line.size() + 8);
  int isolates = 0; // depth of the isolates the line brings itself
  for (qsizetype i = 0; i < line.size();) {
    const QChar c = line[i];
    if (c.unicode() >= 0x2066 && c.unicode() <= 0x2068)
      ++isolates;
    else if (c.unicode() == 0x2069 && isolates > 0)
      --isolates;
    qsizetype end = i;
    while (end < line.size() && InName(line[end]))
      ++end;
    // The run begins here only after a character that cannot be part of it.
    const bool startsName = end > i && c.isDigit() && (i == 0 || !InName(line[i - 1]));
    if (isolates == 0 && startsName) {
      // A full stop or hyphen at the end is punctuation of the line, not the name's.
      while (end > i && !line[end - 1].isLetterOrNumber())
        --end;
      const QString name = line.mid(i, end - i);
      const bool hasLetter =
          std::any_of(name.begin(), name.end(), [](QChar n) { return n.isLetter(); });
      if (hasLetter) {
        shown += QChar(0x2066) + name + QChar(0x2069);
        i = end;
        continue;
      }
    }
    shown += c;
    ++i;
  }
  return shown;
}

QString LeftToRightDelegate::displayText(const QVariant &value, const QLocale &locale) const {
  return LeftToRightText(QStyledItemDelegate::displayText(value, locale));
}
