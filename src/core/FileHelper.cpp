#include "core/FileHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef __linux__
#include <sys/prctl.h>
#endif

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
  return RunProcess(SplitCommandLine(commandLine), wait, pid);
}

bool RunProcess(const QStringList &programAndArguments, bool wait, pid_t *pid) {
  if (programAndArguments.isEmpty())
    return false;
  std::vector<QByteArray> storage;
  storage.reserve(size_t(programAndArguments.size()));
  for (const QString &p : programAndArguments)
    storage.push_back(QFile::encodeName(p));
  std::vector<char *> argv;
  for (QByteArray &b : storage)
    argv.push_back(b.data());
  argv.push_back(nullptr);

  // The child reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    return false;
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    setpgid(0, 0);
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) // the parent ended before the request took effect
      _exit(127);
#endif
    execv(argv[0], argv.data());
    const int error = errno;
    ssize_t written;
    do {
      written = write(report[1], &error, sizeof error);
    } while (written < 0 && errno == EINTR);
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == ssize_t(sizeof error)) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
  }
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
