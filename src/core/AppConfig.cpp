#include "core/AppConfig.h"

#include "core/DataFolder.h"
#include "core/IniFiles.h"

#include <QDir>
#include <QFile>
#include <QSettings>

TConfig LoadConfig(const QString &iniFileName) {
  TConfig config;
  if (!IniFileIsPlain(iniFileName))
    return config;
  QSettings ini(iniFileName, QSettings::IniFormat);
  ini.beginGroup(QStringLiteral("CONFIG"));
  config.IMPORT_PATH = ini.value(QStringLiteral("import_path")).toString();
  config.EXPORT_PATH = ini.value(QStringLiteral("export_path")).toString();
  config.lastOffice = ini.value(QStringLiteral("last_office")).toString().trimmed();
  config.organisationName = ini.value(QStringLiteral("organisation_name")).toString().trimmed();
  ini.endGroup();
  return config;
}

namespace {
bool NotSaved(const QString &iniFileName, const QString &cause, QString *error) {
  if (error)
    *error = QStringLiteral("فولدر انتخاب شده در این اجرای برنامه به کار می رود، ولی در فایل "
                            "تنظیمات ذخیره نشد:\r") +
             QChar(0x2066) + QDir::toNativeSeparators(iniFileName) + QChar(0x2069) +
             QStringLiteral("\r(") + cause + QLatin1Char(')');
  return false;
}
} // namespace

bool SaveConfig(const QString &iniFileName, const TConfig &config, QString *error) {
  // QSettings reads the file before writing it back; one that must not be read
  // holds nothing usable and is replaced.
  if (!IniFileIsPlain(iniFileName)) {
    QFile unreadable(iniFileName);
    if (!unreadable.remove())
      return NotSaved(iniFileName, unreadable.errorString(), error);
  }
  QSettings ini(iniFileName, QSettings::IniFormat);
  ini.beginGroup(QStringLiteral("CONFIG"));
  ini.setValue(QStringLiteral("import_path"), config.IMPORT_PATH);
  ini.setValue(QStringLiteral("export_path"), config.EXPORT_PATH);
  if (!config.lastOffice.isEmpty())
    ini.setValue(QStringLiteral("last_office"), config.lastOffice);
  ini.endGroup();
  ini.sync();
  if (ini.status() != QSettings::NoError)
    return NotSaved(iniFileName,
                    ini.status() == QSettings::AccessError ? QStringLiteral("access error")
                                                           : QStringLiteral("format error"),
                    error);
  MakeFilePrivate(iniFileName);
  return true;
}
