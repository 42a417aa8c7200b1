#include "packages/PackagePassword.h"

#include "core/BookKey.h"
#include "core/RC4.h"

namespace {
bool AllDigits(const QString &text, int length) {
  if (text.size() != length)
    return false;
  // Only ASCII digits pass; QChar::isDigit would also accept Persian ones.
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return false;
  return true;
}
} // namespace

QByteArray PackagePassword(const TRC4 &rc4, const TBookKey &book) {
  // For type N, number 0045 and code 00123 the text is "N004500123". The duplicate mark is left
  // out, so books that differ only in it share a password.
  return rc4.Encrypt((book.type + book.number + book.code).toLatin1());
}

QByteArray PackagePasswordOfStem(const TRC4 &rc4, const QString &stem) {
  return PackagePassword(rc4, TBookKey::OfStem(stem));
}

bool IsPackageFileName(const QString &fileName) {
  return fileName.size() > 4 && fileName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

QString StemOfFileName(const QString &fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? fileName : fileName.left(dot);
}

bool IsSafeBookKey(const TBookKey &book) {
  static const QString letters = QStringLiteral("NFZAOE");
  return AllDigits(book.number, 4) && book.type.size() == 1 && letters.contains(book.type[0]) &&
         (book.duplicate.isEmpty() || book.duplicate == QLatin1String("M"));
}

QRegularExpression OwnPackageNames() {
  return QRegularExpression(QStringLiteral("[0-9]{9}[NFZAOE]M?\\.zip"),
                            QRegularExpression::CaseInsensitiveOption);
}
