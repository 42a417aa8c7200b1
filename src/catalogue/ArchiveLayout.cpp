#include "catalogue/ArchiveLayout.h"

#include "catalogue/BookRows.h"

#include <QDir>

QString BookStem(const QString &code, const QString &book_no, const QString &book_type,
                 const QString &book_duplicated) {
  return code + book_no + book_type + book_duplicated;
}

QString BookFolderPath(const QString &officeFolder, const QString &code, const QString &book_no,
                       const QString &book_type, const QString &book_duplicated) {
  return QDir(QDir(officeFolder).filePath(code)).filePath(book_no + book_type + book_duplicated);
}

QString PageFileName(const QString &code, const QString &book_no, const QString &book_type,
                     const QString &page_number, const QString &row_duplicated) {
  return code + book_no + book_type + page_number + row_duplicated + QStringLiteral(".jpg");
}

QString BookInfoFileName(const QString &code, const QString &book_no, const QString &book_type,
                         const QString &book_duplicated) {
  return BookStem(code, book_no, book_type, book_duplicated) + QStringLiteral(".bookinfo");
}

QString GetCurrentImageFileName(const QString &officeFolder, const TPageRow &page) {
  if (officeFolder.isEmpty() || page.notary_code.isEmpty())
    return {};
  const QString folder = BookFolderPath(officeFolder, page.notary_code, page.book_number,
                                        page.book_type, page.book_duplicated);
  return QDir(folder).filePath(PageFileName(page.notary_code, page.book_number, page.book_type,
                                            page.page_number, page.row_duplicated));
}
