#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes the zip archive of a package: every entry deflated at level 1 and encrypted
// with the traditional PKWARE cipher under one password, named by its file name
// without folders, as Info-ZIP's unzip -P, 7-Zip and libzip read it. The entries are
// read, deflated and encrypted on several threads, a few entries ahead of the one
// being written, and written in the order given; the cipher's key steps use the CRC
// table directly instead of a library call per byte. Archives of more than 4 GiB or
// 65,535 entries get the ZIP64 records.
class TPackageZipWriter {
public:
  // threads: how many entries are prepared at once (at least 1).
  explicit TPackageZipWriter(int threads);

  // Writes the archive of sources (regular files) into archiveFile, which must not
  // exist yet. Throws QuillonError naming the file that could not be read or written
  // and the system's reason; what was written is then removed.
  void Write(const QString &archiveFile, const QStringList &sources,
             const QByteArray &password) const;

private:
  int m_threads;
};
