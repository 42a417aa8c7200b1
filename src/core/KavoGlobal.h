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

// Application paths, set once at start-up by InitAppPaths. APP_PATH is the
// executable's folder; DATA_PATH holds the catalogue, config.ini, DB_BACKUPS,
// LastBackup.Txt and keys.ini (see ChooseDataFolder).
extern QString APP_PATH;
extern QString DATA_PATH;
extern QString HELP_FN;
extern QString MAIN_DB_FN;
extern QString DB_BACKUP_PATH;
extern QString INI_FN;

// Sets the application paths from the folder of the executable and the data
// folder in use; without a data folder the data lies beside the executable.
void InitAppPaths(const QString &appDir, const QString &dataDir = QString());

QString GetAppVersion();
QString LeadingZeros(const QString &text, int count);
int CheckNationalID(const QString &nin);
void SaveConfig(const QString &iniFileName);
void LoadConfig(const QString &iniFileName);
// The organisation's name shown in the status bar: key organisation_name of group CONFIG,
// empty when unset or when the file must not be read.
QString LoadOrganisationName(const QString &iniFileName);
QString FormatByteSize(int64_t size);
