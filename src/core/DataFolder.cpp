#include "core/DataFolder.h"

#include "core/OsUtils.h"

#include "InstallLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <vector>

namespace {
QString CleanFolder(const QString &folder) {
  return QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace

TInstallLayout TInstallLayout::Configured() {
  return {QStringLiteral(QUILLON_INSTALL_PREFIX), QStringLiteral(QUILLON_INSTALL_BINDIR),
          QStringLiteral(QUILLON_INSTALL_PRIVATE_BINDIR), QStringLiteral(QUILLON_INSTALL_DATADIR)};
}

QString InstalledPrefixFolder(const QString &exeDir, const TInstallLayout &layout) {
  const QString folder = CleanFolder(exeDir);
  const QString prefix = QDir::cleanPath(layout.prefix);
  for (const QString &dir : {layout.binDir, layout.privateBinDir}) {
    if (dir.isEmpty() || !prefix.startsWith(QLatin1Char('/')))
      continue;
    const QString tail = QDir::cleanPath(prefix + QLatin1Char('/') + dir);
    if (folder == tail)
      return prefix;
    // The same tree unpacked below another folder ("/tmp/root/usr/bin"). A prefix
    // of "/" alone would make every ".../bin" look installed, so it counts only
    // when the folder is the installed one itself.
    if (prefix != QLatin1String("/") && folder.endsWith(tail))
      return folder.chopped(tail.size() - prefix.size());
  }
  return {};
}

bool OrdinaryUserCanWrite(const QString &folder) {
  return OsUtils::UserCanWriteFolder(CleanFolder(folder));
}

QString ChooseDataFolder(const QString &exeDir, const QString &userDataFolder,
                         const TInstallLayout &layout) {
  if (InstalledPrefixFolder(exeDir, layout).isEmpty() && OrdinaryUserCanWrite(exeDir))
    return CleanFolder(exeDir);
  return CleanFolder(userDataFolder);
}

QString UserDataFolder() {
  // AppDataLocation follows the application's name, which Qt takes from the
  // executable unless told otherwise; the three executables must share one folder.
  const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir::cleanPath(location + QStringLiteral("/Quillon"));
}

QString DataFolderInUse(const QString &exeDir) {
  const QString folder = ChooseDataFolder(exeDir, UserDataFolder());
  QDir().mkpath(folder);
  KeepDataFolderPrivate(folder, folder != CleanFolder(exeDir));
  return folder;
}

bool MakeFilePrivate(const QString &file) {
  const QFileInfo info(file);
  if (info.isSymLink() || !info.isFile())
    return false;
  // Group and others lose every right; the owner keeps what the owner chose, so that a
  // catalogue made read-only stays read-only.
  return QFile::setPermissions(file, info.permissions() & kOwnerOnly);
}

bool MakeFolderPrivate(const QString &folder) {
  const QFileInfo info(folder);
  if (info.isSymLink() || !info.isDir())
    return false;
  return QFile::setPermissions(folder, info.permissions() & kOwnerOnly);
}

void KeepDataFolderPrivate(const QString &folder, bool ownFolder) {
  if (ownFolder)
    MakeFolderPrivate(folder);
  const QDir dir(folder);
  // The catalogue's journal and part files are named after it (".notary_db.ldat.….part").
  const QStringList own = {QStringLiteral("notary_db.ldat*"), QStringLiteral(".notary_db.ldat*"),
                           QStringLiteral("config.ini"),      QStringLiteral("keys.ini"),
                           QStringLiteral("LastBackup.Txt"),  QStringLiteral(".LastBackup.Txt*"),
                           QStringLiteral(".config.ini*")};
  for (const QString &name : dir.entryList(own, QDir::Files | QDir::Hidden | QDir::System))
    MakeFilePrivate(dir.filePath(name));
  const QString backups = dir.filePath(QStringLiteral("DB_BACKUPS"));
  if (!MakeFolderPrivate(backups))
    return;
  const QDir backupDir(backups);
  for (const QString &name : backupDir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    MakeFilePrivate(backupDir.filePath(name));
}

QString InstalledFile(const QString &exeDir, const QString &relativePath,
                      const TInstallLayout &layout) {
  const QString prefix = InstalledPrefixFolder(exeDir, layout);
  if (prefix.isEmpty())
    return {};
  return QDir::cleanPath(prefix + QLatin1Char('/') + relativePath);
}
