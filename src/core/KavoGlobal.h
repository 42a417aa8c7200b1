#pragma once

#include <QString>
#include <cstdint>

// Office chosen in the office list; empty while none is chosen.
extern QString NOTARY_CODE;
extern QString NOTARY_NAME;
extern QString NOTARY_PATH;
extern QString NOTARY_NIN;
extern QString NOTARY_PERSON;
// Folders remembered in config.ini.
extern QString IMPORT_PATH;
extern QString EXPORT_PATH;

// Application paths, set once at start-up by InitAppPaths.
extern QString APP_PATH;
extern QString HELP_FN;
extern QString MAIN_DB_FN;
extern QString DB_BACKUP_PATH;
extern QString INI_FN;

// Sets the application paths from the folder of the executable.
void InitAppPaths(const QString &appDir);

QString GetAppVersion();
QString LeadingZeros(const QString &text, int count);
int CheckNationalID(const QString &nin);
void SaveConfig(const QString &iniFileName);
void LoadConfig(const QString &iniFileName);
QString FormatByteSize(int64_t size);
