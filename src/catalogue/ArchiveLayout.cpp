/*
 * Joins the book's folder under the office folder with the page's file name, both derived from one
 * page key so that they cannot disagree.
 */
#include "catalogue/ArchiveLayout.h"

#include "catalogue/BookRows.h"

#include <QDir>

QString GetCurrentImageFileName(const QString &officeFolder, const TPageRow &page) {
  if (officeFolder.isEmpty() || page.notary_code.isEmpty())
    return {};
  const TPageKey key = page.Key();
  return QDir(key.book.FolderPath(officeFolder)).filePath(key.FileName());
}
