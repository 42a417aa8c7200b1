#include "core/PartFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <chrono>

QString UnusedPartName(const QString &finalName) {
  const QFileInfo info(finalName);
  const QDir folder = info.dir();
  for (;;) {
    const QString candidate = folder.filePath(
        QLatin1Char('.') + info.fileName() + QLatin1Char('.') +
        QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral(".part"));
    if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
      return candidate;
  }
}

bool IsPartName(const QString &name, const QRegularExpression &finalNames) {
  // Ours, alone or with the journal of a catalogue or the zip library's file beside it.
  static const QRegularExpression ours(
      QStringLiteral("^\\.(.+)\\.[0-9a-f]{1,16}\\.part(-journal|\\.[0-9A-Za-z]{6})?$"));
  const QRegularExpressionMatch match = ours.match(name);
  if (!match.hasMatch())
    return false;
  const QRegularExpressionMatch final = finalNames.match(match.captured(1));
  return final.hasMatch() && final.capturedLength() == match.capturedLength(1);
}

int RemovePartFiles(const QString &folder, const QRegularExpression &finalNames) {
  const QDir dir(folder);
  int removed = 0;
  // Files only, and links among them: a folder of such a name is not of our making.
  for (const QFileInfo &entry :
       dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
    if ((entry.isFile() || entry.isSymLink()) && IsPartName(entry.fileName(), finalNames) &&
        QFile::remove(entry.filePath()))
      ++removed;
  }
  return removed;
}

TFolderRun::TFolderRun(const QString &folder, const QRegularExpression &finalNames,
                       Company company) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + seconds(company == Company::Alone ? 10 : 0);
  bool alone = m_lock.Lock(folder, true);
  while (!alone && m_lock.busy() && steady_clock::now() < deadline) {
    QThread::msleep(50);
    alone = m_lock.Lock(folder, true);
  }
  if (alone)
    RemovePartFiles(folder, finalNames);
  if (company == Company::Alone && alone) {
    m_locked = true;
    return;
  }
  // From here on others may come in, but none of them alone.
  m_locked = m_lock.Lock(folder, false);
}
