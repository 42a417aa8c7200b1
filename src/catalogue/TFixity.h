#pragma once

#include "core/BookKey.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

class TdmNotary;
struct sqlite3;
struct TFileDigest;

// The fixity value stored for one file of a book folder.
struct TFixityValue {
  int64_t file_size = 0;
  QString sha256;
};

// The size and SHA-256 of every archived file of a book (its page files and
// its book information document), stored when the files are recorded, and the
// outcome of the last audit of each book. The two tables are kept apart from
// the four of the catalogue's creation script and made when missing, so that a
// catalogue made before them opens as before and simply holds no values yet.
class TFixity {
public:
  explicit TFixity(TdmNotary &dm);

  // Creates the tables when missing. Throws QuillonError.
  static void CreateTables(sqlite3 *db);

  // The stored values of a book's files, by file name (relative to the book folder).
  QHash<QString, TFixityValue> BookValues(const TBookKey &book);

  // Reads the named files of folder (on every processor, each once) and makes
  // their values the book's only ones. Runs inside the caller's transaction;
  // throws QuillonError naming a file that cannot be read, or the engine's error.
  void StoreBook(const TBookKey &book, const QString &folder, const QStringList &fileNames);
  // Stores the value of one file, over an earlier one. Throws QuillonError.
  void StoreValue(const TBookKey &book, const QString &fileName, const TFileDigest &digest);
  // Stores the value only when the file has none yet; true when it was stored.
  bool StoreMissingValue(const TBookKey &book, const QString &fileName, const TFileDigest &digest);
  // Forgets the book's values and its last audit. Throws QuillonError.
  void ForgetBook(const TBookKey &book);

  // The outcome of the book's last audit: failures counts the files missing,
  // changed or unexpected (and a missing folder or document).
  void SetLastAudit(const TBookKey &book, const QString &auditDate, int failures, int unchecked);
  // The books of the office whose files failed their last audit, by their folder names.
  QSet<QString> BooksFailingLastAudit(const QString &code);

private:
  // Stores the value; replace decides what happens to one already stored.
  // True when a row was written.
  bool Insert(const TBookKey &book, const QString &fileName, const TFileDigest &digest,
              bool replace);

  TdmNotary &m_dm;
};
