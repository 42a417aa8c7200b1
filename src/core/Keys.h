#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The secrets of the system. Each has a built-in default; an optional
// "keys.ini" in the data folder (section KEYS) may override any of them.
// Packages and documents made with the defaults stay readable by every copy.
// None of these values is ever logged or shown.
struct TKeys {
  QByteArray CatalogPassword;
  QByteArray HiddenTextKey;
  QByteArray BookInfoKey;
  QByteArray PackageKey;
  uint16_t OfficeLineKey = 0;
  uint16_t EditInfoKey = 0;
  uint16_t ScrambleMultiplier = 0;
  uint16_t ScrambleAddend = 0;

  static TKeys Defaults();
  // Defaults overridden by the entries of iniFileName, when the file exists.
  static TKeys Load(const QString &iniFileName);
  // The keys of "keys.ini" in dataDir. Each program loads them once at start and
  // hands them to whatever needs a secret.
  static TKeys LoadFrom(const QString &dataDir);
  // Empty when "keys.ini" in dataDir is absent or can be read; else the refusal
  // that names it. Without its keys nothing the installation made opens, so a
  // program refuses to start rather than blame the catalogue.
  static QString FileRefusal(const QString &dataDir);
};
