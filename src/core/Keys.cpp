#include "core/Keys.h"

#include "core/IniFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
void ReadText(QSettings &ini, const char *name, QByteArray &value) {
  const QVariant v = ini.value(QLatin1String(name));
  // An absent or empty entry leaves the default already in value untouched.
  if (v.isValid() && !v.toString().isEmpty())
    value = v.toString().toUtf8();
}

void ReadNumber(QSettings &ini, const char *name, uint16_t &value) {
  const QVariant v = ini.value(QLatin1String(name));
  if (!v.isValid())
    return;
  bool ok = false;
  const uint n = v.toString().trimmed().toUInt(&ok, 10);
  // The range is tested before narrowing: 70000 parses as a number but would wrap to 4464, so the
  // default stays instead.
  if (ok && n <= 0xFFFF)
    value = static_cast<uint16_t>(n);
}
} // namespace

TKeys TKeys::Defaults() {
  TKeys k;
  k.CatalogPassword = QByteArrayLiteral("notar_ybook@731_");
  k.HiddenTextKey = QByteArrayLiteral("quillonpg_417");
  k.BookInfoKey = QByteArrayLiteral("Bk#Inf0-k3y");
  k.PackageKey = QByteArrayLiteral("Pk9!Zip#Arch42");
  k.OfficeLineKey = 23100;
  k.EditInfoKey = 11921;
  k.ScrambleMultiplier = 52845;
  k.ScrambleAddend = 22719;
  return k;
}

TKeys TKeys::Load(const QString &iniFileName) {
  TKeys k = Defaults();
  if (!QFileInfo::exists(iniFileName) || !IniFileIsPlain(iniFileName))
    return k;
  QSettings ini(iniFileName, QSettings::IniFormat);
  ini.beginGroup(QStringLiteral("KEYS"));
  ReadText(ini, "CatalogPassword", k.CatalogPassword);
  ReadText(ini, "HiddenTextKey", k.HiddenTextKey);
  ReadText(ini, "BookInfoKey", k.BookInfoKey);
  ReadText(ini, "PackageKey", k.PackageKey);
  ReadNumber(ini, "OfficeLineKey", k.OfficeLineKey);
  ReadNumber(ini, "EditInfoKey", k.EditInfoKey);
  ReadNumber(ini, "ScrambleMultiplier", k.ScrambleMultiplier);
  ReadNumber(ini, "ScrambleAddend", k.ScrambleAddend);
  return k;
}

TKeys TKeys::LoadFrom(const QString &dataDir) {
  return Load(QDir(dataDir).filePath(QStringLiteral("keys.ini")));
}

QString TKeys::FileRefusal(const QString &dataDir) {
  const QString fileName = QDir(dataDir).filePath(QStringLiteral("keys.ini"));
  if (!QFileInfo::exists(fileName))
    return {};
  if (IniFileIsPlain(fileName) &&
      QSettings(fileName, QSettings::IniFormat).status() == QSettings::NoError)
    return {};
  return QStringLiteral("فایل کلیدهای برنامه (keys.ini) قابل خواندن نیست و برنامه بدون آن اجرا "
                        "نمی شود:\r") +
         QChar(0x2066) + QDir::toNativeSeparators(fileName) + QChar(0x2069) +
         QStringLiteral("\rآن را اصلاح کنید.");
}
