/*
 * Builds the archive's folder and file names by joining the key's parts, and splits a joined stem
 * back by position. The longer names build on Stem, FolderName and PageStem, so a change to one of
 * these reaches each name derived from it.
 */
#include "core/BookKey.h"

#include "core/BookInfo.h"

#include <QDir>

QString TBookKey::Stem() const {
  return code + number + type + duplicate;
}

TBookKey TBookKey::OfStem(const QString &stem) {
  // "123450678NM" gives 12345, 0678, N and M; a stem of ten characters leaves the mark empty.
  return {stem.left(5), stem.mid(5, 4), stem.mid(9, 1), stem.mid(10)};
}

QString TBookKey::DocumentFileName() const {
  return Stem() + QStringLiteral(".bookinfo");
}

QString TBookKey::FolderName() const {
  return number + type + duplicate;
}

QString TBookKey::FolderPath(const QString &officeFolder) const {
  return QDir(QDir(officeFolder).filePath(code)).filePath(FolderName());
}

QString TBookKey::TempFolderPath(const QString &officeFolder) const {
  return FolderPath(officeFolder) + QStringLiteral("_temp");
}

QString TBookKey::PageStem(const QString &row, const QString &rowDuplicate) const {
  return code + number + type + row + rowDuplicate;
}

QString TBookKey::PageFileName(const QString &row, const QString &rowDuplicate) const {
  return PageStem(row, rowDuplicate) + QStringLiteral(".jpg");
}

TBookKey BookKeyOf(const QString &code, const TBookInfo &page) {
  return {code, page.book_number.text(), page.book_type.text(), page.book_duplicated.text()};
}
