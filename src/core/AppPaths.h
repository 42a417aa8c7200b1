#pragma once

#include <QString>

// Where the application and its data live, fixed once at start-up. `APP_PATH` is the
// executable's folder; `DATA_PATH` holds the catalogue, config.ini, DB_BACKUPS,
// LastBackup.Txt and keys.ini (see ChooseDataFolder). Folders end with '/'.
struct TAppPaths {
  QString APP_PATH;
  QString DATA_PATH;
  QString HELP_FN;
  QString MAIN_DB_FN;
  QString DB_BACKUP_PATH;
  QString INI_FN;

  // The paths of an executable in appDir using the data folder dataDir; without a
  // data folder the data lies beside the executable.
  static TAppPaths For(const QString &appDir, const QString &dataDir = QString());
};
