#include "core/FileWriting.h"

#include "core/FileHelper.h"
#include "core/OsUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool WriteAll(QFileDevice &file, const char *data, qint64 size) {
  while (size > 0) {
    const qint64 written = file.write(data, size);
    // Zero counts as failure too, since a write that makes no progress would repeat forever.
    if (written <= 0)
      return false;
    data += written;
    size -= written;
  }
  return true;
}

bool CopyToNewFile(const QString &source, const QString &target, QString *error,
                   QFileDevice::Permissions permissions) {
  QFile from(source);
  if (!OpenRegularFile(from, error))
    return false;
  QFile to(target);
  const QIODevice::OpenMode mode =
      QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered;
  if (!(permissions ? to.open(mode, permissions) : to.open(mode))) {
    *error = QStringLiteral("%1: %2").arg(target, to.errorString());
    return false;
  }
  constexpr qint64 kBlock = 1 << 20;
  QByteArray block(kBlock, Qt::Uninitialized);
  for (;;) {
    const qint64 read = from.read(block.data(), kBlock);
    if (read < 0) {
      *error = QStringLiteral("%1: %2").arg(source, from.errorString());
      break;
    }
    if (read == 0) {
      if (to.flush())
        return true;
      *error = QStringLiteral("%1: %2").arg(target, to.errorString());
      break;
    }
    if (!WriteAll(to, block.constData(), read)) {
      *error = QStringLiteral("%1: %2").arg(target, to.errorString());
      break;
    }
  }
  to.close();
  to.remove();
  return false;
}

bool CommitDurably(QSaveFile &file, QString *error) {
  if (!file.commit()) {
    *error = file.errorString();
    return false;
  }
  // When this sync fails, the file already stands under its final name although false is returned.
  return OsUtils::SyncPath(QFileInfo(file.fileName()).absolutePath(), error);
}
