#include "core/KavoGlobal.h"

#include "Version.h"

#include <cmath>

QString GetAppVersion() {
  return QStringLiteral(QUILLON_VERSION);
}

QString LeadingZeros(const QString &text, int count) {
  // The rightmost count characters are kept, so a longer text loses its front: "123456" cut to 5
  // gives "23456".
  const QString padded = QString(count, QLatin1Char('0')) + text.trimmed();
  return padded.right(count);
}

QString OfficeCodeRefusal(const QString &text) {
  const QString code = text.trimmed();
  for (const QChar c : code)
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return QStringLiteral("کد دفترخانه فقط از رقم تشکیل می شود!");
  if (code.size() > 5)
    return QStringLiteral("کد دفترخانه نمی تواند بیش از پنج رقم باشد!");
  return {};
}

bool IsOfficeCode(const QString &code) {
  return code.size() == 5 && code == code.trimmed() && OfficeCodeRefusal(code).isEmpty();
}

int CheckNationalID(const QString &nin) {
  if (nin.length() < 8)
    return -1;
  const QString n = LeadingZeros(nin, 10);
  int sum = 0;
  // Weights run from 10 down to 2. "12345679" becomes 0012345679, the sum is 112, the remainder 2,
  // and 11 - 2 matches the last digit 9.
  for (int pos = 1; pos <= 9; ++pos)
    sum += n.at(pos - 1).digitValue() * (11 - pos);
  const int r = sum % 11;
  const int c = r < 2 ? r : 11 - r;
  return QString::number(c) == n.mid(9, 1) ? 1 : -1;
}

QString FormatByteSize(int64_t size) {
  static const char *const units[] = {"Bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
  int e = 0;
  // Compare in floating point: 1024^(e+1) overflows 64 bits at e = 6.
  while (e < 8 && static_cast<double>(size) > std::ldexp(1.0, 10 * (e + 1)))
    ++e;
  // The comparison above is strict, so 1024 stays "1024 Bytes", while 1536 gives "1.50" and ends
  // as "1.5 KB".
  const double quotient = static_cast<double>(size) / std::ldexp(1.0, 10 * e);
  QString text = QString::number(quotient, 'f', 2);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0')))
      text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
      text.chop(1);
  }
  return text + QLatin1Char(' ') + QLatin1String(units[e]);
}
