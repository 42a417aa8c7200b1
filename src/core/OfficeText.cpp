#include "core/OfficeText.h"

namespace {
bool BreaksALine(QChar c) {
  return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x85) ||
         c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
}

// Empty for a character that may stay.
QString RefusedCharacterName(QChar c) {
  // The tests go from specific to general: tab and most line breaks are control characters too,
  // and would otherwise be reported by number only.
  if (c == QLatin1Char(',') || c == QLatin1Char('$'))
    return QStringLiteral("«") + c + QStringLiteral("»");
  if (BreaksALine(c))
    return QStringLiteral("خط جدید");
  if (c == QLatin1Char('\t'))
    return QStringLiteral("Tab");
  // The code is padded to four hex digits, so character 7 reads U+0007.
  if (c.category() == QChar::Other_Control)
    return QStringLiteral("کنترلی U+") +
           QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
  return {};
}
} // namespace

QString OfficeNameField() {
  return QStringLiteral("نام دفترخانه");
}

QString PersonNameField() {
  return QStringLiteral("نام و نام خانوادگی سردفتر");
}

QString OfficeTextRefusal(const QString &text, const QString &fieldName) {
  for (const QChar c : text) {
    const QString name = RefusedCharacterName(c);
    if (!name.isEmpty())
      return QStringLiteral("نویسه ") + name + QStringLiteral(" در ") + fieldName +
             QStringLiteral(" مجاز نیست!");
  }
  return {};
}

QString OfficeTextLengthRefusal(const QString &text, const QString &fieldName) {
  // The length counts UTF-16 units, so a character beyond U+FFFF counts as two.
  if (text.length() <= kOfficeTextMaxLength)
    return {};
  return fieldName + QStringLiteral(" حداکثر %1 نویسه می تواند باشد؛ %2 نویسه وارد شده است!")
                         .arg(kOfficeTextMaxLength)
                         .arg(text.length());
}

QString PersonNameRefusal(const QString &person) {
  if (person.trimmed().length() < kPersonNameMinLength)
    return QStringLiteral("نام و نام خانوادگی  سردفتر را وارد کنید!");
  if (const QString refusal = OfficeTextRefusal(person, PersonNameField()); !refusal.isEmpty())
    return refusal;
  return OfficeTextLengthRefusal(person, PersonNameField());
}
