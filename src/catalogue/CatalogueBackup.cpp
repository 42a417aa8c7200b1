#include "catalogue/CatalogueBackup.h"

#include "catalogue/SqlCipher.h"
#include "catalogue/TBookJournal.h"
#include "core/DataFolder.h"
#include "core/FileHelper.h"
#include "core/FileWriting.h"
#include "core/PartFiles.h"
#include "core/SolarUtl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <functional>
#include <utility>

CatalogueBackup::CatalogueBackup(TdmNotary &dm, QString appPath, QString backupPath,
                                 TdmNotary::Access access)
    : m_dm(dm), m_appPath(std::move(appPath)), m_backupPath(std::move(backupPath)),
      m_access(access) {}

QString CatalogueBackup::BackupFileName(const QDateTime &moment) {
  return QStringLiteral("notary_db_") + SolarDateText(moment, QString(), true) + QLatin1Char('_') +
         moment.time().toString(QStringLiteral("HHmmss")) + QStringLiteral(".ldat");
}

QString CatalogueBackup::NumberedName(const QString &fileName, int number) {
  const QString extension = QStringLiteral(".ldat");
  // Cuts five characters without looking at them, so fileName must end in ".ldat". Number 2 turns
  // "x.ldat" into "x_02.ldat", which sorts after it because '.' comes before '_'.
  return fileName.left(fileName.size() - extension.size()) +
         QStringLiteral("_%1").arg(number, 2, 10, QLatin1Char('0')) + extension;
}

QRegularExpression CatalogueBackup::BackupNames() {
  return QRegularExpression(QStringLiteral("notary_db_[0-9]{8}_[0-9]{6}(_[0-9]{2})?\\.ldat"));
}

QString CatalogueBackup::LastBackupLine(const QDateTime &moment) {
  return moment.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') +
         SolarDateText(moment, QStringLiteral("/"), true);
}

QString CatalogueBackup::GetLastBackupDate() const {
  QFile file(QDir(m_appPath).filePath(QStringLiteral("LastBackup.Txt")));
  if (!OpenRegularFile(file, nullptr, QIODevice::Text))
    return QStringLiteral(" نا معلوم ");
  // Reads at most 256 bytes, and trimming drops the line end. An empty file gives an empty text,
  // not the text for a missing one.
  return QString::fromUtf8(file.readLine(256)).trimmed();
}

namespace {
// When a backup of this name was made, as text that sorts in time: the Solar date,
// the time and the number of a second backup within one second. Empty for a name
// that is not a backup's.
QString BackupMoment(const QString &folder, const QString &name) {
  static const QRegularExpression form(QRegularExpression::anchoredPattern(
      QStringLiteral("notary_db_([0-9]{4})([0-9]{2})([0-9]{2})_([0-9]{2})([0-9]{2})([0-9]{2})"
                     "(?:_([0-9]{2}))?\\.ldat")));
  const QRegularExpressionMatch m = form.match(name);
  if (!m.hasMatch())
    return {};
  const auto part = [&m](int i) { return m.captured(i).toInt(); };
  const bool real = part(2) >= 1 && part(2) <= 12 && part(3) >= 1 && part(3) <= 31 &&
                    part(4) < 24 && part(5) < 60 && part(6) < 60;
  const QString number = m.captured(7).isEmpty() ? QStringLiteral("01") : m.captured(7);
  if (real)
    return name.mid(10, 8) + name.mid(19, 6) + number;
  // A name whose digits are no moment: the file's own time stands in.
  const QDateTime modified = QFileInfo(QDir(folder).filePath(name)).lastModified();
  return SolarDateText(modified, QString(), true) + modified.toString(QStringLiteral("HHmmss")) +
         number;
}
} // namespace

void CatalogueBackup::PruneBackups(const QString &justWritten) const {
  const QString written = QFileInfo(justWritten).fileName();
  const QString writtenMoment = BackupMoment(m_backupPath, written);
  if (writtenMoment.isEmpty())
    return;
  TFileInfoList files;
  ListFiles(m_backupPath, QStringLiteral("*.ldat"), files);
  QList<std::pair<QString, QString>> earlier; // moment, name
  for (const TFileInfo &f : files) {
    const QString moment = BackupMoment(m_backupPath, f.name);
    if (!moment.isEmpty() && f.name != written && moment <= writtenMoment)
      earlier.append({moment, f.name});
  }
  std::sort(earlier.begin(), earlier.end(), std::greater<>());
  for (qsizetype i = 2; i < earlier.size(); ++i)
    QFile::remove(QDir(m_backupPath).filePath(earlier[i].second));
}

CatalogueBackup::Result CatalogueBackup::MakeBackup(const QDateTime &moment, Prune prune) {
  Result result;
  QDir().mkpath(m_backupPath);
  MakeFolderPrivate(m_backupPath);
  const TFolderRun run(m_backupPath, BackupNames());
  const QString stem = QDir(m_backupPath).filePath(BackupFileName(moment));
  result.fileName = stem;
  const QString source = m_dm.fileName();
  // Copied and checked under a part name, which pruning never counts, and named
  // as a backup only once it is on the disk.
  const QString partFile = UnusedPartName(stem);

  m_dm.CloseDatabase();
  const bool copied = CopyToNewFile(source, partFile, &result.error, kPrivateFile);
  if (!m_dm.OpenDatabase(source, m_access) && result.error.isEmpty())
    result.error = m_dm.lastError();

  QString checkError;
  if (result.error.isEmpty() && !CopyOpensAsCatalogue(partFile, &checkError))
    result.error = checkError;
  // A name taken within the same second gets a number; none is ever written over.
  for (int clash = 1; result.error.isEmpty(); ++clash) {
    result.fileName = clash == 1 ? stem : NumberedName(stem, clash);
    if (QFileInfo::exists(result.fileName) || QFileInfo(result.fileName).isSymLink()) {
      if (clash < 99)
        continue;
      result.error = QStringLiteral("File exists: %1").arg(result.fileName);
      break;
    }
    if (m_steps->PutInPlace(partFile, result.fileName, &result.error))
      break;
    if (QFileInfo::exists(partFile) && QFileInfo::exists(result.fileName) && clash < 99) {
      result.error.clear(); // taken meanwhile by another copy of the program
      continue;
    }
    // In place, but the folder could not be synced: no backup to tell of.
    if (!QFileInfo::exists(partFile))
      QFile::remove(result.fileName);
  }
  // A backup that the history cannot tell of is no backup; the file made here goes again.
  if (result.error.isEmpty() && !RecordBackupInHistory(m_dm, result.fileName, &result.error))
    QFile::remove(result.fileName);
  if (copied)
    QFile::remove(partFile); // a copy that cannot serve as a catalogue is no backup
  result.ok = result.error.isEmpty();
  // Only a copy that exists, was checked and is on the disk is a backup to tell of,
  // and only beside one are older backups let go.
  if (result.ok) {
    WriteLastBackup(moment);
    if (prune == Prune::Yes)
      PruneBackups(result.fileName);
  }
  return result;
}

bool CatalogueBackup::CopyOpensAsCatalogue(const QString &copy, QString *reason) const {
  QString error;
  sqlite3 *db = nullptr;
  const QByteArray path = QFile::encodeName(copy);
  bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  const QByteArray &password = m_dm.keys().CatalogPassword;
  ok = ok && KeyCatalogue(db, password.constData(), static_cast<int>(password.size())) == SQLITE_OK;
  sqlite3_stmt *stmt = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_step(stmt) == SQLITE_ROW &&
       QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))) ==
           QLatin1String("ok");
  if (!ok)
    error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("unable to open the copy");
  if (!ok && (error.isEmpty() || error == QLatin1String("not an error")))
    error = QStringLiteral("the copy is not a readable catalogue");
  sqlite3_finalize(stmt);
  // A file without the catalogue's tables serves as no backup either.
  if (ok) {
    try {
      const QString missing = MissingCatalogueTable(db);
      ok = missing.isEmpty();
      if (!ok)
        error = QStringLiteral("the copy lacks the table %1").arg(missing);
      const TMissingColumn column = ok ? MissingCatalogueColumn(db) : TMissingColumn{};
      if (!column.table.isEmpty()) {
        ok = false;
        error =
            QStringLiteral("the copy lacks the column %1 of %2").arg(column.column, column.table);
      }
    } catch (const std::exception &e) {
      ok = false;
      error = QString::fromUtf8(e.what());
    }
  }
  sqlite3_close_v2(db);
  if (!ok && reason)
    *reason = error;
  return ok;
}

void CatalogueBackup::WriteLastBackup(const QDateTime &moment) const {
  QSaveFile file(QDir(m_appPath).filePath(QStringLiteral("LastBackup.Txt")));
  const QByteArray line = (LastBackupLine(moment) + QStringLiteral("\r\n")).toUtf8();
  QString error;
  if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
      file.setPermissions(kPrivateFile) && WriteAll(file, line.constData(), line.size()))
    CommitDurably(file, &error);
}
