#include "import/ImportLeftovers.h"

#include "core/PartFiles.h"
#include "import/BatchProcessor.h"
#include "import/PageLooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

bool RemoveImportLeftovers(const QString &tempFolder, const TPageList &pages, QStringList *kept) {
  if (tempFolder.isEmpty())
    return true;
  const QFileInfo info(tempFolder);
  if (!info.exists() && !info.isSymLink())
    return true;
  // A link in the folder's place is not of this program's making.
  if (info.isSymLink() || !info.isDir()) {
    if (kept)
      *kept = QStringList{info.fileName()};
    return false;
  }
  const QDir folder(tempFolder);
  RemoveExchangeFiles(tempFolder);

  QSet<QString> own;
  QStringList patterns{QStringLiteral("[0-9]{2}(-[0-9A-Za-z]+)?\\.(bin|res|err)")};
  for (const TBookInfo &page : pages) {
    const QString name = page.file_name.text();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
      continue;
    for (const QString &file : {name, QFileInfo(FingerprintFileName(name)).fileName(),
                                QFileInfo(ThumbnailFileName(name)).fileName()}) {
      own.insert(file);
      patterns << QRegularExpression::escape(file);
    }
  }
  // What was being written when a run was cut short.
  RemovePartFiles(tempFolder,
                  QRegularExpression(QStringLiteral("^(") + patterns.join(QLatin1Char('|')) +
                                     QStringLiteral(")$")));
  // Qt writes a file whole under its name and six letters or digits before it takes the
  // name; in this import's own folder, beside a name of its own, such a file is its own.
  const QRegularExpression savedWhole(QStringLiteral("^(") + patterns.join(QLatin1Char('|')) +
                                      QStringLiteral(")\\.[0-9A-Za-z]{6}$"));
  for (const QFileInfo &entry :
       folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    if (entry.isFile() && !entry.isSymLink() &&
        (own.contains(entry.fileName()) || savedWhole.match(entry.fileName()).hasMatch()))
      QFile::remove(entry.filePath());
  }
  const QStringList left =
      folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  if (kept)
    *kept = left;
  return left.isEmpty() && QDir().rmdir(tempFolder);
}
