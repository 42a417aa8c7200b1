#pragma once

#include <QString>

// The folders remembered in config.ini (group CONFIG).
struct TConfig {
  QString IMPORT_PATH;
  QString EXPORT_PATH;
};

// Both folders are empty when the file is missing or must not be read.
TConfig LoadConfig(const QString &iniFileName);
// Writes both folders and keeps the file's other entries; throws QuillonError when the
// file cannot be written.
void SaveConfig(const QString &iniFileName, const TConfig &config);
// The organisation's name shown in the status bar: key organisation_name of group CONFIG,
// empty when unset or when the file must not be read.
QString LoadOrganisationName(const QString &iniFileName);
