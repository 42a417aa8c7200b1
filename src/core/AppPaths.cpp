/*
 * Works out the application's file locations from two folders. The paths are only composed here,
 * with no file or folder created; the manual alone is looked for on disk.
 */
#include "core/AppPaths.h"

#include "core/DataFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString WithSeparator(const QString &folder) {
  // absolutePath drops a trailing separator except for a root folder, so "/opt/app/" regains its
  // one slash while "/" is not doubled.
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
  // When neither copy exists the path beside the executable is returned, so the result is never
  // empty but may name a missing file.
  return !installed.isEmpty() && QFileInfo::exists(installed) ? installed : beside;
}
} // namespace

TAppPaths TAppPaths::For(const QString &appDir, const QString &dataDir) {
  TAppPaths paths;
  paths.APP_PATH = WithSeparator(appDir);
  // Without a data folder, the data files lie beside the application: "/opt/app" then gives
  // "/opt/app/config.ini". The names below are appended directly and rely on the closing slash.
  paths.DATA_PATH = dataDir.isEmpty() ? paths.APP_PATH : WithSeparator(dataDir);
  paths.HELP_FN = HelpFile(paths.APP_PATH);
  paths.MAIN_DB_FN = paths.DATA_PATH + QStringLiteral("notary_db.ldat");
  paths.DB_BACKUP_PATH = paths.DATA_PATH + QStringLiteral("DB_BACKUPS/");
  paths.INI_FN = paths.DATA_PATH + QStringLiteral("config.ini");
  return paths;
}
