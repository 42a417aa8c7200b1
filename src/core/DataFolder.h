#pragma once

#include <QFileDevice>
#include <QString>

// Where an installation puts the application's files. The folders are relative
// to the prefix; an unpacked copy of an installed tree (a package extracted under
// some other root) has the same shape below a different prefix folder.
struct TInstallLayout {
  QString prefix;        // "/usr"
  QString binDir;        // "bin": quillon, quillon-cli
  QString privateBinDir; // "libexec/quillon": the image processor
  QString dataDir;       // "share/quillon": the user manual

  // The layout this build installs into.
  static TInstallLayout Configured();
};

// The prefix folder of the installed tree that holds exeDir (for example "/usr",
// or "/tmp/root/usr" for an unpacked package), or empty text when exeDir is not
// one of the layout's executable folders.
QString InstalledPrefixFolder(const QString &exeDir, const TInstallLayout &layout);

// Whether an ordinary user running as this process's user could create files in
// folder, judged from the folder's owner, group and permission bits and from a
// read-only mount. Root's power to write anywhere is left out on purpose: an
// administrator starting an installed copy must not scatter data beside it.
bool OrdinaryUserCanWrite(const QString &folder);

// The folder that holds the catalogue, config.ini, DB_BACKUPS, LastBackup.Txt and
// keys.ini. A copy that runs from a folder its user can write (a build folder, a
// portable copy) keeps them beside the executable; an installed copy, or one in a
// folder its user cannot write, keeps them in userDataFolder.
QString ChooseDataFolder(const QString &exeDir, const QString &userDataFolder,
                         const TInstallLayout &layout = TInstallLayout::Configured());

// The user's data folder of the application, the same for all three executables
// whatever each one's own name is (for example ~/.local/share/Quillon).
QString UserDataFolder();

// ChooseDataFolder for a running executable, with the folder created when missing
// and kept private (KeepDataFolderPrivate).
QString DataFolderInUse(const QString &exeDir);

// The permissions of every file the application keeps in its data folder: the
// catalogue's built-in password is no secret, so only the file's owner may read it.
inline constexpr QFileDevice::Permissions kPrivateFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The owner's rights as the file's mode bits give them (Qt's "User" flags tell what
// the running user may do, which for root is everything).
inline constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Only the owner keeps any right to file, when it is a plain file (a symbolic link
// is left alone, and so is whatever it points to): group and others lose theirs, and
// the owner's are left as they are, so that a file made read-only stays so. A file
// the program makes gets kPrivateFile (0600). False when that fails.
bool MakeFilePrivate(const QString &file);
// The same for a folder (0700 for one the program made).
bool MakeFolderPrivate(const QString &folder);

// Makes the data folder its user's alone: the folder itself and DB_BACKUPS 0700
// and every file the application keeps there (the catalogue with its journal and
// part files, config.ini, keys.ini, LastBackup.Txt, the backups) 0600, for a
// folder of an older copy too. ownFolder says the folder is the application's
// own (the user's data folder); the folder of a portable copy also holds the
// executables and keeps its permissions, only the files are tightened.
void KeepDataFolderPrivate(const QString &folder, bool ownFolder);

// A file of the installed tree holding exeDir, by its path relative to the prefix;
// empty text when exeDir is not in an installed tree.
QString InstalledFile(const QString &exeDir, const QString &relativePath,
                      const TInstallLayout &layout = TInstallLayout::Configured());
