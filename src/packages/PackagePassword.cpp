#include "packages/PackagePassword.h"

#include "core/RC4.h"

namespace {
bool AllDigits(const QString &text, int length) {
  if (text.size() != length)
    return false;
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return false;
  return true;
}
} // namespace

QByteArray PackagePassword(const TRC4 &rc4, const QString &bookType, const QString &bookNo,
                           const QString &code) {
  return rc4.Encrypt((bookType + bookNo + code).toLatin1());
}

QByteArray PackagePasswordOfStem(const TRC4 &rc4, const QString &stem) {
  return PackagePassword(rc4, stem.mid(9, 1), stem.mid(5, 4), stem.left(5));
}

bool IsPackageFileName(const QString &fileName) {
  return fileName.size() > 4 && fileName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

QString StemOfFileName(const QString &fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? fileName : fileName.left(dot);
}

QString PackageStem(const QString &code, const QString &bookNo, const QString &bookType,
                    const QString &duplicated) {
  return code + bookNo + bookType + duplicated;
}

bool IsSafeBookKey(const QString &bookNo, const QString &bookType, const QString &duplicated) {
  static const QString letters = QStringLiteral("NFZAOE");
  return AllDigits(bookNo, 4) && bookType.size() == 1 && letters.contains(bookType[0]) &&
         (duplicated.isEmpty() || duplicated == QLatin1String("M"));
}

QRegularExpression OwnPackageNames() {
  return QRegularExpression(QStringLiteral("[0-9]{9}[NFZAOE]M?\\.zip"),
                            QRegularExpression::CaseInsensitiveOption);
}

bool IsOfficeCode(const QString &code) {
  return AllDigits(code, 5);
}
