#pragma once

#include "core/BookKey.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

struct TKeys;

// What the readers of a book information document take from it. Numbers are
// kept as their decimal text; readers convert them with a plain integer
// conversion and decide themselves what a text that is not a number means.

struct TBookInfoOffice {
  QStringList fields; // the unscrambled office line split at every ","
  QString code;
  QString nin;
  QString person_name;
  QString book_count;  // empty when the line has fewer than four fields
  QString notary_name; // empty when the line has fewer than five fields
};

struct TBookInfoBook {
  QString notary_code;
  QString book_number;
  QString book_type;
  QString book_duplicated;
  QString page_count;

  TBookKey Key() const { return {notary_code, book_number, book_type, book_duplicated}; }
};

struct TBookInfoPage {
  QString page_number;
  QString row_duplicated;
  QString quality_status;
  // Read only by the deep check; empty when the document lacks them.
  QString Width;
  QString Height;
  QString is_cropped; // "true" or "false"
  QString import_date;
};

// Each callback returns whether to go on; an empty callback goes on.
struct TBookInfoVisitor {
  std::function<bool(const TBookInfoOffice &)> office;
  std::function<bool(const TBookInfoBook &)> book;
  std::function<bool(const TBookInfoPage &)> page;
  std::function<bool()> missed;
};

struct TBookInfoDocument {
  TBookInfoOffice office;
  QVector<TBookInfoBook> books;
  QVector<TBookInfoPage> pages;
  int missedCount = 0;
};

// The lines of a document; CR LF, CR and LF each end a line.
QStringList SplitBookInfoLines(const QByteArray &bytes);

// Walks the lines in order: the office line first, then every data line of the
// BOOK, PAGE and MISSED sections, each opened by a line "&&&" (blanks around
// it allowed); later "&&&" lines stay in MISSED. Returns false when a callback
// stopped the walk. Throws QuillonError at the first line that cannot be read:
// no lines, an office line that is not hexadecimal or has fewer than three
// fields, a data line that does not decrypt to a JSON object, a missing member.
bool WalkBookInfoDocument(const QStringList &lines, const TBookInfoVisitor &visitor,
                          const TKeys &keys);

// The whole document; throws QuillonError like WalkBookInfoDocument.
TBookInfoDocument ReadBookInfoDocument(const QByteArray &bytes, const TKeys &keys);
// Throws QuillonError also when the file cannot be read.
TBookInfoDocument ReadBookInfoFile(const QString &fileName, const TKeys &keys);
