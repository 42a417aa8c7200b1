#include "core/AppConfig.h"

#include "core/DataFolder.h"
#include "core/IniFiles.h"
#include "core/QuillonError.h"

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
  config.organisationName = ini.value(QStringLiteral("organisation_name")).toString().trimmed();
  ini.endGroup();
  return config;
}

void SaveConfig(const QString &iniFileName, const TConfig &config) {
  // QSettings reads the file before writing it back; one that must not be read
  // holds nothing usable and is replaced.
  if (!IniFileIsPlain(iniFileName) && !QFile::remove(iniFileName))
    throw QuillonError(QStringLiteral("Cannot write %1").arg(iniFileName));
  QSettings ini(iniFileName, QSettings::IniFormat);
  ini.beginGroup(QStringLiteral("CONFIG"));
  ini.setValue(QStringLiteral("import_path"), config.IMPORT_PATH);
  ini.setValue(QStringLiteral("export_path"), config.EXPORT_PATH);
  ini.endGroup();
  ini.sync();
  if (ini.status() != QSettings::NoError)
    throw QuillonError(QStringLiteral("Cannot write %1").arg(iniFileName));
  MakeFilePrivate(iniFileName);
}
