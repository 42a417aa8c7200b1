#pragma once

#include <QString>

// What config.ini (group CONFIG) holds for the windows: the folders remembered there
// and the organisation's name shown in the status bar (organisation_name, trimmed).
struct TConfig {
  QString IMPORT_PATH;
  QString EXPORT_PATH;
  QString organisationName; // set by hand in the file; never written
  QString lastOffice;       // last_office: the code of the office chosen last, offered first
};

// Every value is empty when the file is missing or must not be read.
TConfig LoadConfig(const QString &iniFileName);
// Writes both folders and the last office and keeps the file's other entries. False, with a
// warning to show in *error, when the file cannot be written; the folders then serve this
// run only.
[[nodiscard]] bool SaveConfig(const QString &iniFileName, const TConfig &config, QString *error);
