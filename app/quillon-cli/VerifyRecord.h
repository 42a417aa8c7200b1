#pragma once

#include "core/FileDigest.h"
#include "core/Keys.h"

#include <QFile>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include "packages/TQC.h"

struct TPackageVerdict;

// The record of a verification that outlives it: the versioned schema of
// `verify --json` and of the JSON Lines of `verify --output`.
inline constexpr int kVerifySchemaVersion = 2;

// A name for each verdict code that a program can rely on, beside the Persian words.
QString VerdictReasonKey(int code);

// A fingerprint of the keys packages are read with (never the keys): the first 16
// hexadecimal digits of a SHA-256 over all of them. Runs with the same fingerprint
// used the same keys.
QString KeysFingerprint(const TKeys &keys);

// What every record of a run carries: schema and tool version, the host, the folder
// as given and as it really is, the office, deep or not, the keys' fingerprint, the
// time it started.
QJsonObject RunHeader(const QString &folder, const QString &office, bool deep, const TKeys &keys);

// A row of the QC report, and back.
QJsonObject RowJson(const TQC &row);
TQC RowFromJson(const QJsonObject &object);

// One package's verdict with its size and SHA-256.
QJsonObject PackageRecord(const TPackageVerdict &verdict, const TFileDigest &digest);

// The JSON Lines file of `verify --output`: a "run" line, one "package" line per
// package as soon as it is judged, and an "end" line; each line is on the disk
// before the next package is read, so that a run that is killed keeps what it judged.
class TVerifyLog {
public:
  // Opens fileName for appending; false with the reason in *error.
  bool Open(const QString &fileName, QString *error);
  // Appends one line and waits for the disk; false with the reason in *error.
  bool Append(const QJsonObject &line, QString *error);
  bool isOpen() const { return m_file.isOpen(); }

  // The packages the file already judged, by file name: their size and SHA-256.
  // A line cut short by a kill is passed over.
  static QMap<QString, TFileDigest> Judged(const QString &fileName);
  // True when fileName begins as a record this program writes (its run line); only such
  // a file is written over.
  static bool IsRecord(const QString &fileName);

private:
  QFile m_file;
};
