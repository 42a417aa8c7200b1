#pragma once

#include <QString>

struct TBookInfo;

// A book of an office, as the catalogue, the archive and the packages name it:
// office code, book number, type letter and duplicate mark. Every name of the
// archive derives from it here, and nowhere else.
struct TBookKey {
  QString code;      // the office code, five digits
  QString number;    // four digits
  QString type;      // N, F, Z (current register) or A, O, E (automobile register)
  QString duplicate; // empty, or "M" for a repeated number

  // The key joined without separators, 10 or 11 characters: the name of the
  // book's package and of its information document.
  QString Stem() const;
  // A stem taken apart by position: code 5, number 4, type 1, the rest the mark.
  static TBookKey OfStem(const QString &stem);
  // The book's information document: the stem + ".bookinfo".
  QString DocumentFileName() const;

  // The book's folder in its office's archive: number, type and duplicate mark.
  QString FolderName() const;
  // officeFolder/code/FolderName().
  QString FolderPath(const QString &officeFolder) const;
  // Where the processed pages wait while the book is imported: FolderPath + "_temp".
  QString TempFolderPath(const QString &officeFolder) const;

  // A page file without ".jpg": code, number, type, row number and row duplicate
  // mark. The book's duplicate mark is not part of it: two books that differ only
  // in it hold files of the same names in different folders. Every page file of a
  // row begins with PageStem(row, {}).
  QString PageStem(const QString &row, const QString &rowDuplicate) const;
  QString PageFileName(const QString &row, const QString &rowDuplicate) const;

  bool operator==(const TBookKey &) const = default;
};

// The book of a page record of the book being imported, in the office of code.
TBookKey BookKeyOf(const QString &code, const TBookInfo &page);

// A page of a book: the book key with the row number and the row duplicate mark.
struct TPageKey {
  TBookKey book;
  QString row;          // three digits
  QString rowDuplicate; // empty, or "M"

  QString FileName() const { return book.PageFileName(row, rowDuplicate); }

  bool operator==(const TPageKey &) const = default;
};
