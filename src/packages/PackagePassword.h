#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

class TRC4;

// The zip password of a package: book type + book number + office code,
// encrypted with rc4 (keyed with PackageKey), as upper-case hexadecimal.
QByteArray PackagePassword(const TRC4 &rc4, const QString &bookType, const QString &bookNo,
                           const QString &code);
// The same password rebuilt from a book stem of 10 or 11 characters.
QByteArray PackagePasswordOfStem(const TRC4 &rc4, const QString &stem);

// A package file is named as a stem followed by ".zip" in any letter case.
bool IsPackageFileName(const QString &fileName);
// The names this program gives packages: office code, book number, type letter,
// duplicate mark, ".zip".
QRegularExpression OwnPackageNames();
// The file name without its last extension ("001230045N.copy.zip" gives
// "001230045N.copy", which is no book's stem).
QString StemOfFileName(const QString &fileName);
// code + book number + type + duplicate mark, as in package and document names.
QString PackageStem(const QString &code, const QString &bookNo, const QString &bookType,
                    const QString &duplicated);

// Book number, type and duplicate mark read from a package become file names;
// only four digits, one of the six type letters and "" or "M" are let through.
bool IsSafeBookKey(const QString &bookNo, const QString &bookType, const QString &duplicated);
bool IsOfficeCode(const QString &code);
