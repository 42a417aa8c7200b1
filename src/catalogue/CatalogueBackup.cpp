#include "catalogue/CatalogueBackup.h"

#include "catalogue/SqlCipher.h"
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
  return fileName.left(fileName.size() - extension.size()) +
         QStringLiteral("_%1").arg(number, 2, 10, QLatin1Char('0')) + extension;
}

QRegularExpression CatalogueBackup::BackupNames() {
  return QRegularExpression(QStringLiteral("notary_db_[0-9]{8}_[0-9]{6}(_[0-9]{2})?\\.ldat"),
                            QRegularExpression::CaseInsensitiveOption);
}

QString CatalogueBackup::LastBackupLine(const QDateTime &moment) {
  return moment.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') +
         SolarDateText(moment, QStringLiteral("/"), true);
}

QString CatalogueBackup::GetLastBackupDate() const {
  QFile file(QDir(m_appPath).filePath(QStringLiteral("LastBackup.Txt")));
  if (!OpenRegularFile(file, nullptr, QIODevice::Text))
    return QStringLiteral(" نا معلوم ");
  return QString::fromUtf8(file.readLine(256)).trimmed();
}

void CatalogueBackup::PruneBackups() const {
  TFileInfoList files;
  if (!ListFiles(m_backupPath, QStringLiteral("*.ldat"), files) || files.size() <= 1)
    return;
  QStringList names;
  for (const TFileInfo &f : files)
    names << f.name;
  std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  for (qsizetype i = 0; i + 2 < names.size(); ++i)
    QFile::remove(QDir(m_backupPath).filePath(names[i]));
}

CatalogueBackup::Result CatalogueBackup::MakeBackup(const QDateTime &moment) {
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
  if (copied)
    QFile::remove(partFile); // a copy that cannot serve as a catalogue is no backup
  result.ok = result.error.isEmpty();
  // Only a copy that exists, was checked and is on the disk is a backup to tell of.
  if (result.ok)
    WriteLastBackup(moment);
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
