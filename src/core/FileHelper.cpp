#include "core/FileHelper.h"

#include "core/NativeNames.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

QStringList SplitCommandLine(const QString &commandLine) {
  QStringList args;
  QString current;
  bool inQuotes = false;
  bool hasToken = false;
  for (const QChar ch : commandLine) {
    if (ch == QLatin1Char('"')) {
      inQuotes = !inQuotes;
      // A quote alone starts a token, so "" yields an empty argument instead of vanishing.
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

bool RunProcess(const QString &commandLine, bool wait, OsUtils::ProcessId *pid) {
  return RunProcess(SplitCommandLine(commandLine), wait, pid);
}

bool RunProcess(const QStringList &programAndArguments, bool wait, OsUtils::ProcessId *pid) {
  return OsUtils::StartProcess(programAndArguments, wait, pid);
}

QString TimeStampText(const QDateTime &dateTime) {
  // The microseconds come from the time itself so that they stay within 000000..999999.
  const int micros = dateTime.time().msec() * 1000;
  // 7 ms becomes "007000": the last three digits are zeros because QTime holds whole milliseconds.
  return dateTime.toString(QStringLiteral("yyyyMMdd HH:mm:ss.")) +
         QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
}

bool ListFiles(const QString &folder, const QString &masks, TFileInfoList &list) {
  list.clear();
  QStringList extensions;
  for (const QString &mask : masks.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    QString extension = mask.trimmed();
    while (extension.startsWith(QLatin1Char('*')))
      extension.remove(0, 1);
    if (extension.size() > 1 && extension.startsWith(QLatin1Char('.')))
      extensions << extension;
  }
  std::vector<OsUtils::TFolderEntry> entries;
  if (!QDir(folder).exists() || !OsUtils::ListFolder(folder, entries))
    return false;
  for (const OsUtils::TFolderEntry &entry : entries) {
    if (entry.isFolder)
      continue;
    const QString name = ShownName(entry.name);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
      continue;
    const QString extWithDot = name.mid(dot);
    if (std::none_of(extensions.begin(), extensions.end(), [&](const QString &extension) {
          return extWithDot.compare(extension, Qt::CaseInsensitive) == 0;
        }))
      continue;
    TFileInfo info;
    info.name = name;
    info.nativeName = entry.name;
    info.ext = extWithDot.mid(1);
    info.size = static_cast<int32_t>(static_cast<uint32_t>(entry.size));
    info.createTime = entry.created.toLocalTime();
    list.append(info);
  }
  // By name whatever the letter case, as the folder was always listed.
  std::stable_sort(list.begin(), list.end(), [](const TFileInfo &a, const TFileInfo &b) {
    const int order = a.name.compare(b.name, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a.name < b.name;
  });
  return !list.isEmpty();
}

bool OpenRegularFile(QFile &file, QString *error, QIODevice::OpenMode extra) {
  QString reason;
  const int fd = OsUtils::OpenRegularFile(file.fileName(), &reason);
  if (fd < 0) {
    if (error)
      *error = reason;
    return false;
  }
  if (!file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
    // AutoCloseHandle passes the descriptor to file only when open succeeds, so it is closed here
    // on failure.
    OsUtils::CloseDescriptor(fd);
    if (error)
      *error = file.errorString();
    return false;
  }
  return true;
}

bool IsPlainFileName(const QString &name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    return false;
  for (const QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
      return false;
  return true;
}

bool IsListableFolder(const QString &folder) {
  const QFileInfo info(folder);
  // On Unix a folder needs the execute permission to be entered, besides the read permission to
  // list its names.
  return info.isDir() && info.isReadable() && info.isExecutable();
}
