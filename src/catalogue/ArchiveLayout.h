#pragma once

#include <QString>

struct TPageRow;

// Names of the archive: officeFolder/code/<book_no book_type book_duplicated>/
// holding the page JPEGs and the book information document.

// The book's identity joined without separators, 10 or 11 characters.
QString BookStem(const QString &code, const QString &book_no, const QString &book_type,
                 const QString &book_duplicated);
QString BookFolderPath(const QString &officeFolder, const QString &code, const QString &book_no,
                       const QString &book_type, const QString &book_duplicated);
// The book's duplicate mark is not part of a page file's name: two books that
// differ only in it hold files of the same names in different folders.
QString PageFileName(const QString &code, const QString &book_no, const QString &book_type,
                     const QString &page_number, const QString &row_duplicated);
QString BookInfoFileName(const QString &code, const QString &book_no, const QString &book_type,
                         const QString &book_duplicated);

// The archived JPEG of a page row; empty while no office or no page is chosen.
QString GetCurrentImageFileName(const QString &officeFolder, const TPageRow &page);
