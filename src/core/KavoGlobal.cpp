#include "core/KavoGlobal.h"

#include "Version.h"
#include "core/DataFolder.h"
#include "core/IniFiles.h"
#include "core/QuillonError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cmath>

QString NOTARY_CODE;
QString NOTARY_NAME;
QString NOTARY_PATH;
QString NOTARY_NIN;
QString NOTARY_PERSON;
QString IMPORT_PATH;
QString EXPORT_PATH;

QString APP_PATH;
QString DATA_PATH;
QString HELP_FN;
QString MAIN_DB_FN;
QString DB_BACKUP_PATH;
QString INI_FN;

namespace {
QString WithSeparator(const QString &folder) {
  QString path = QDir(folder).absolutePath();
  if (!path.endsWith(QLatin1Char('/')))
    path += QLatin1Char('/');
  return path;
}

// The manual beside the executable wins; an installed copy keeps it with the
// application's shared files.
QString HelpFile(const QString &appPath) {
  const QString name = QStringLiteral("notary_user_manual.pdf");
  const QString beside = appPath + name;
  if (QFileInfo::exists(beside))
    return beside;
  const QString installed =
      InstalledFile(appPath, TInstallLayout::Configured().dataDir + QLatin1Char('/') + name);
  return !installed.isEmpty() && QFileInfo::exists(installed) ? installed : beside;
}
} // namespace

void InitAppPaths(const QString &appDir, const QString &dataDir) {
  APP_PATH = WithSeparator(appDir);
  DATA_PATH = dataDir.isEmpty() ? APP_PATH : WithSeparator(dataDir);
  HELP_FN = HelpFile(APP_PATH);
  MAIN_DB_FN = DATA_PATH + QStringLiteral("notary_db.ldat");
  DB_BACKUP_PATH = DATA_PATH + QStringLiteral("DB_BACKUPS/");
  INI_FN = DATA_PATH + QStringLiteral("config.ini");
}

QString GetAppVersion() {
  return QStringLiteral(QUILLON_VERSION);
}

QString LeadingZeros(const QString &text, int count) {
  const QString padded = QString(count, QLatin1Char('0')) + text.trimmed();
  return padded.right(count);
}

int CheckNationalID(const QString &nin) {
  if (nin.length() < 8)
    return -1;
  const QString n = LeadingZeros(nin, 10);
  int sum = 0;
  for (int pos = 1; pos <= 9; ++pos)
    sum += n.at(pos - 1).digitValue() * (11 - pos);
  const int r = sum % 11;
  const int c = r < 2 ? r : 11 - r;
  return QString::number(c) == n.mid(9, 1) ? 1 : -1;
}

void SaveConfig(const QString &iniFileName) {
  // QSettings reads the file before writing it back; one that must not be read
  // holds nothing usable and is replaced.
  if (!IniFileIsPlain(iniFileName) && !QFile::remove(iniFileName))
    throw QuillonError(QStringLiteral("Cannot write %1").arg(iniFileName));
  QSettings ini(iniFileName, QSettings::IniFormat);
  ini.beginGroup(QStringLiteral("CONFIG"));
  ini.setValue(QStringLiteral("import_path"), IMPORT_PATH);
  ini.setValue(QStringLiteral("export_path"), EXPORT_PATH);
  ini.endGroup();
  ini.sync();
  if (ini.status() != QSettings::NoError)
    throw QuillonError(QStringLiteral("Cannot write %1").arg(iniFileName));
}

void LoadConfig(const QString &iniFileName) {
  if (!IniFileIsPlain(iniFileName)) {
    IMPORT_PATH.clear();
    EXPORT_PATH.clear();
    return;
  }
  QSettings ini(iniFileName, QSettings::IniFormat);
  ini.beginGroup(QStringLiteral("CONFIG"));
  IMPORT_PATH = ini.value(QStringLiteral("import_path")).toString();
  EXPORT_PATH = ini.value(QStringLiteral("export_path")).toString();
  ini.endGroup();
}

QString LoadOrganisationName(const QString &iniFileName) {
  if (!IniFileIsPlain(iniFileName))
    return {};
  QSettings ini(iniFileName, QSettings::IniFormat);
  return ini.value(QStringLiteral("CONFIG/organisation_name")).toString().trimmed();
}

QString FormatByteSize(int64_t size) {
  static const char *const units[] = {"Bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
  int e = 0;
  // Compare in floating point: 1024^(e+1) overflows 64 bits at e = 6.
  while (e < 8 && static_cast<double>(size) > std::ldexp(1.0, 10 * (e + 1)))
    ++e;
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
