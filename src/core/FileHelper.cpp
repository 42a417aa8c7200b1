#include "core/FileHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

QStringList SplitCommandLine(const QString &commandLine) {
  QStringList args;
  QString current;
  bool inQuotes = false;
  bool hasToken = false;
  for (const QChar ch : commandLine) {
    if (ch == QLatin1Char('"')) {
      inQuotes = !inQuotes;
      hasToken = true;
    } else if (!inQuotes && ch.isSpace()) {
      if (hasToken)
        args << current;
      current.clear();
      hasToken = false;
    } else {
      current += ch;
      hasToken = true;
    }
  }
  if (hasToken)
    args << current;
  return args;
}

bool RunProcess(const QString &commandLine, bool wait, pid_t *pid) {
  const QStringList parts = SplitCommandLine(commandLine);
  if (parts.isEmpty())
    return false;
  std::vector<QByteArray> storage;
  storage.reserve(parts.size());
  for (const QString &p : parts)
    storage.push_back(QFile::encodeName(p));
  std::vector<char *> argv;
  for (QByteArray &b : storage)
    argv.push_back(b.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t child = 0;
  const int rc = posix_spawn(&child, argv[0], nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0)
    return false;
  if (pid)
    *pid = child;
  if (wait) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return true;
}

QString TimeStampText(const QDateTime &dateTime) {
  // The microseconds come from the time itself so that they stay within 000000..999999.
  const int micros = dateTime.time().msec() * 1000;
  return dateTime.toString(QStringLiteral("yyyyMMdd HH:mm:ss.")) +
         QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
}

bool ListFiles(const QString &folder, const QString &masks, TFileInfoList &list) {
  list.clear();
  const QString upperMasks = masks.toUpper();
  const QDir dir(folder);
  if (!dir.exists())
    return false;
  const QFileInfoList entries =
      dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
  for (const QFileInfo &fi : entries) {
    const QString name = fi.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
      continue;
    const QString extWithDot = name.mid(dot);
    if (!upperMasks.contains(QLocale().toUpper(extWithDot)))
      continue;
    TFileInfo info;
    info.name = name;
    info.ext = extWithDot.mid(1);
    info.size = static_cast<int32_t>(static_cast<uint32_t>(fi.size()));
    QDateTime created = fi.birthTime();
    if (!created.isValid())
      created = fi.lastModified();
    info.createTime = created.toLocalTime();
    list.append(info);
  }
  return !list.isEmpty();
}
