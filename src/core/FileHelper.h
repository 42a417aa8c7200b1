#pragma once

#include "core/OsUtils.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

struct TFileInfo {
  QString name;          // file name without folder, as ShownName shows it
  QByteArray nativeName; // the name's bytes on the disk, by which the file is opened
  QString ext;           // extension without its full stop, as found on disk
  int32_t size = 0;      // bytes; larger sizes wrap
  QDateTime createTime;  // local time
};
using TFileInfoList = QVector<TFileInfo>;

// Splits one command-line text into program and arguments; double quotes group.
QStringList SplitCommandLine(const QString &commandLine);

// Starts the program of commandLine (no shell) in a new process group.
// With wait, blocks until it ends. The started process id goes to *pid when given;
// a caller that neither waits nor takes the id leaves the child to be reaped at exit.
bool RunProcess(const QString &commandLine, bool wait, OsUtils::ProcessId *pid = nullptr);
// The same with the program and its arguments given one by one, passed on exactly
// as they are: quotes, blanks and any other character a file name may hold.
// The started process is ended (on Linux) when the thread that started it ends,
// so a crashed or killed application leaves no worker behind.
bool RunProcess(const QStringList &programAndArguments, bool wait,
                OsUtils::ProcessId *pid = nullptr);

QString TimeStampText(const QDateTime &dateTime);

// The files of folder (not its sub-folders) whose extension is one of masks
// ("*.jpg;*.png", or ".jpg"), exactly and whatever its letter case, by name whatever
// its letter case; a file whose name is no UTF-8 is listed too. False when none is.
bool ListFiles(const QString &folder, const QString &masks, TFileInfoList &list);

// Opens file, by its name, for reading when it is a regular file: a page, a package
// or a settings file that is a FIFO, a device or a link to one is refused at once
// instead of blocking or being read forever. extra adds to ReadOnly (Unbuffered).
// False with the reason in *error. Opened on the system's descriptor, the open file
// no longer answers fileName().
bool OpenRegularFile(QFile &file, QString *error, QIODevice::OpenMode extra = {});

// Whether name names one file of a folder and nothing beyond it: not empty, not "." or
// "..", and without a folder separator ("/" or "\\") or a NUL. A name that comes from a
// file (an exchange record, a package) is joined to a folder only when it is one.
bool IsPlainFileName(const QString &name);

// Whether the entries of folder can be listed. A folder this user may not read or
// enter lists as empty, which must not pass for a folder without files.
bool IsListableFolder(const QString &folder);
