#pragma once

#include <QString>
#include <QStringList>

#include "packages/TZipArchive.h"

struct TKeys;

// Sizes above these are not a document or an office data entry, whatever a
// package declares; reading stops there instead of filling memory.
constexpr qint64 kMaxDocumentSize = 64LL * 1024 * 1024;
constexpr qint64 kMaxEditInfoSize = 64LL * 1024;
constexpr qint64 kMaxEntrySize = 512LL * 1024 * 1024;

inline const QString kEditInfoEntry = QStringLiteral("edit_info.txt");

// Every package this system builds encrypts every entry with its password; one
// holding an entry stored without encryption is not one of its own.
constexpr int kUnencryptedEntryCode = 16;
// An entry a package of this system never holds (PackageContents.h).
constexpr int kForeignEntryCode = 17;
// An "edit_info.txt" whose office data the editor never writes: not three "$"-separated
// parts, or an office code, office name or head's name the editor refuses.
constexpr int kEditedOfficeCode = 18;

// The package files of a folder (IsPackageFileName), by name.
QStringList ListPackageFiles(const QString &folder);
QString NoPackagesMessage();

// What a verdict code means, in a few words for the operator; empty for no code.
QString VerdictCodeReason(int code);
// " Code: <code> (<reason>)".
QString VerdictCodeText(int code);
// "فایل <stem> معتبر نیست " with VerdictCodeText when code is above 0, then " - " and
// the detail when there is one.
QString InvalidPackageLine(const QString &stem, int code, const QString &detail = QString());
// The line of a package of another office (Code 41).
QString ForeignOfficeLine(const QString &stem);
// What could not be read of a package that does not open (Code 2), in words.
QString PackageOpenProblemText(TZipArchive::OpenProblem problem);
QString WrongPackagePasswordText();
// An entry whose data do not decrypt, inflate or match their CRC and size: "…: reason".
QString DamagedEntryText(const QString &reason);
// An entry that was read but whose content could not be taken apart.
QString UnreadEntryText(const QString &entry, const QString &reason);
// What a package of entries stored without encryption is told: the first such entry,
// and how many more there are.
QString UnencryptedEntriesText(const QStringList &entries);
QString PackageSuccessLine(const QString &stem);
// The first line of the verification log: the folder whose packages follow.
QString VerifiedFolderLine(const QString &folder);

// The lines of the first entry matching stem*.bookinfo; false when there is none.
bool ReadDocumentLines(const TZipArchive &zip, const QString &stem, QStringList &lines);

// The edited office data of a package: code, office name, head of office's name.
struct TEditedOffice {
  bool present = false;
  QString code;
  QString notary_name;
  QString person_name;
  // Set when the package has an "edit_info.txt" that the editor never writes (present is
  // then false): what is wrong with it, for the operator.
  QString problem;
};
// Reads "edit_info.txt" when the package has one. Only what the editor writes counts: a
// text of exactly three "$"-separated parts, a five-digit office code (IsOfficeCode, not
// "00000") and two names the editor accepts; anything else leaves problem saying why.
// Throws on a damaged or unreadable entry.
TEditedOffice ReadEditedOffice(const TZipArchive &zip, const TKeys &keys);
// The same for the bytes of the entry.
TEditedOffice ParseEditedOffice(const QByteArray &bytes, const TKeys &keys);
QString EditInfoText(const QString &code, const QString &notaryName, const QString &personName,
                     const TKeys &keys);
