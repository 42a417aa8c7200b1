#pragma once

#include <QFileDevice>
#include <QString>

class QFileDevice;
class QSaveFile;

// Writes all of size bytes to file. A short write is followed by another, so
// that a failure (a full disk, a size limit) leaves the system's reason in
// file.errorString(); Qt reports a short write alone as "Unknown error".
// Open the file Unbuffered, or a buffered short write may pass unnoticed.
bool WriteAll(QFileDevice &file, const char *data, qint64 size);

// Copies source to target, a file that must not exist yet and is never
// replaced. On failure returns false, removes what was written and leaves the
// system's reason in *error. With permissions the copy is created with them;
// without, with those the user's umask gives.
bool CopyToNewFile(const QString &source, const QString &target, QString *error,
                   QFileDevice::Permissions permissions = {});

// Commits a file written through QSaveFile (which syncs it and only then gives it
// its name) and syncs the folder holding the name, so that the name outlives a
// power cut too. On failure returns false and leaves the reason in *error.
bool CommitDurably(QSaveFile &file, QString *error);
