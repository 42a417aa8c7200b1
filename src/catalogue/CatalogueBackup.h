#pragma once

#include "catalogue/TdmNotary.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>

// Byte copies of the catalogue in the backup folder, named by the moment they
// were made, with "LastBackup.Txt" in the application folder telling when the
// last good one was made.
class CatalogueBackup {
public:
  struct Result {
    bool ok = false;
    QString error;    // the reason of a failed attempt, for the operator
    QString fileName; // full path of the new copy
  };

  CatalogueBackup(TdmNotary &dm, QString appPath, QString backupPath,
                  TdmNotary::Access access = TdmNotary::Access::Shared);

  // "notary_db_" + Solar date + "_" + HHMMSS + ".ldat"
  static QString BackupFileName(const QDateTime &moment);
  // A backup made when fileName was taken already (within the same second):
  // "_" + number in two digits before ".ldat"; the names still sort in the order
  // the backups were made.
  static QString NumberedName(const QString &fileName, int number);
  // The names backups are made under, exactly as this program writes them.
  static QRegularExpression BackupNames();
  // "HH:MM:SS YYYY/MM/DD"
  static QString LastBackupLine(const QDateTime &moment);

  // The first line of "LastBackup.Txt", or " نا معلوم " when there is none.
  QString GetLastBackupDate() const;
  // Closes the catalogue, copies it under a part name, reopens it and checks
  // that the copy opens as a catalogue with its tables; when it does, the copy is
  // synced and named as a backup without overwriting anything, and only then
  // recorded in "LastBackup.Txt" and the older backups pruned (PruneBackups).
  // Part files of backups cut short are removed first. A folder of the operator's
  // choosing beside the program's own (Prune::No) keeps every file it holds.
  enum class Prune { Yes, No };
  Result MakeBackup(const QDateTime &moment = QDateTime::currentDateTime(),
                    Prune prune = Prune::Yes);

  // Deletes the backups older than the two newest before justWritten, keeping
  // justWritten itself. Only files of this program's backup names count, ordered by
  // the moment their names carry (by their modification time when a name carries
  // none that can be). One whose name is later than justWritten's was made while the
  // clock showed a later time than it does now, and is kept: which of them is newer
  // cannot be told, and so the backups written after the clock was set back are the
  // ones counted.
  void PruneBackups(const QString &justWritten) const;

  // The disk steps to use instead of the system's (a test's stand-in).
  void UseDurableSteps(const OsUtils::TDurableSteps &steps) { m_steps = &steps; }

private:
  bool CopyOpensAsCatalogue(const QString &copy, QString *error) const;
  void WriteLastBackup(const QDateTime &moment) const;

  TdmNotary &m_dm;
  QString m_appPath;
  QString m_backupPath;
  TdmNotary::Access m_access;
  OsUtils::TDurableSteps m_systemSteps;
  const OsUtils::TDurableSteps *m_steps = &m_systemSteps;
};
