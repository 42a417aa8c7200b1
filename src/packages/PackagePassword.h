#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

class TRC4;
struct TBookKey;

// The zip password of a package: book type + book number + office code,
// encrypted with rc4 (keyed with PackageKey), as upper-case hexadecimal.
QByteArray PackagePassword(const TRC4 &rc4, const TBookKey &book);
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

// Book number, type and duplicate mark read from a package become file names;
// only four digits, one of the six type letters and "" or "M" are let through.
// The office code is not judged here.
bool IsSafeBookKey(const TBookKey &book);
