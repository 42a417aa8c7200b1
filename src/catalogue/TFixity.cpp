/*
 * Keeps the stored size and SHA-256 of each archived file, and the outcome of each book's last
 * audit, in two tables reached through the connection of m_dm. Statements on a whole row bind the
 * book key first, from parameter 1, and their own values from parameter 5 on. StoreBook,
 * StoreValue and StoreMissingValue all write through Insert, so an unread digest can never become
 * a row. Nothing here opens a transaction: methods that run several statements rely on the
 * caller's to keep them together.
 */
#include "catalogue/TFixity.h"

#include "catalogue/BookKeySql.h"
#include "catalogue/SqlCipher.h"
#include "catalogue/TdmNotary.h"
#include "core/FileDigest.h"
#include "core/QuillonError.h"

#include <QDir>

namespace {

// The file name is the one inside the book folder; the key columns are those of
// BOOKLET, so that a book's values are found with the book's own condition.
const char kCreateTables[] = R"SQL(
CREATE TABLE IF NOT EXISTS BOOKLET_FIXITY (
  notary_code VARCHAR(5) NOT NULL,
  book_number VARCHAR(5) NOT NULL,
  book_type VARCHAR(1) NOT NULL,
  book_duplicated VARCHAR(1),
  file_name NVARCHAR(255) NOT NULL,
  file_size LARGEINT NOT NULL,
  sha256 VARCHAR(64) NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS fixityIdx1 ON BOOKLET_FIXITY
  (notary_code, book_number, book_type, book_duplicated, file_name);
CREATE TABLE IF NOT EXISTS BOOKLET_AUDIT (
  notary_code VARCHAR(5) NOT NULL,
  book_number VARCHAR(5) NOT NULL,
  book_type VARCHAR(1) NOT NULL,
  book_duplicated VARCHAR(1),
  audit_date VARCHAR(8) NOT NULL,
  failures INTEGER NOT NULL,
  unchecked INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS auditIdx1 ON BOOKLET_AUDIT
  (notary_code, book_number, book_type, book_duplicated);
)SQL";

QString Unreadable(const QString &path) {
  return QStringLiteral("فایل قابل خواندن نیست: ") + QDir::toNativeSeparators(path);
}

} // namespace

TFixity::TFixity(TdmNotary &dm) : m_dm(dm) {}

// sqlite3_exec runs the whole script, and IF NOT EXISTS turns a repeated run into a no-op, so this
// can be called on each open as well as on a new file.
void TFixity::CreateTables(sqlite3 *db) {
  char *error = nullptr;
  if (sqlite3_exec(db, kCreateTables, nullptr, nullptr, &error) != SQLITE_OK) {
    // The text is copied before sqlite3_free releases the engine's buffer; without a buffer the
    // connection's own message serves.
    const QString text = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    throw QuillonError(text);
  }
}

QHash<QString, TFixityValue> TFixity::BookValues(const TBookKey &book) {
  SqlStatement q(m_dm.handle(),
                 "select file_name, file_size, sha256 from BOOKLET_FIXITY" QUILLON_BOOK_WHERE);
  BindBookKey(q, 1, book);
  QHash<QString, TFixityValue> values;
  while (q.step())
    values.insert(q.text(0), {q.integer(1), q.text(2)});
  return values;
}

void TFixity::StoreBook(const TBookKey &book, const QString &folder, const QStringList &fileNames) {
  QStringList paths;
  for (const QString &name : fileNames)
    paths << QDir(folder).filePath(name);
  // The files are read before the old rows are deleted, so no row is touched during the slow part.
  // digests[i] belongs to fileNames[i], because paths was filled in the same order.
  const std::vector<TFileDigest> digests = DigestFiles(paths);
  SqlStatement forget(m_dm.handle(), "delete from BOOKLET_FIXITY" QUILLON_BOOK_WHERE);
  BindBookKey(forget, 1, book);
  forget.exec();
  for (int i = 0; i < fileNames.size(); ++i) {
    const TFileDigest &digest = digests[static_cast<size_t>(i)];
    // By now the old rows are deleted and some new ones may be written; only the caller's rollback
    // brings the earlier values back. Testing here, ahead of Insert, puts the full path in the
    // message.
    if (!digest.read)
      throw QuillonError(Unreadable(paths[i]));
    StoreValue(book, fileNames[i], digest);
  }
}

void TFixity::StoreValue(const TBookKey &book, const QString &fileName, const TFileDigest &digest) {
  Insert(book, fileName, digest, true);
}

bool TFixity::StoreMissingValue(const TBookKey &book, const QString &fileName,
                                const TFileDigest &digest) {
  return Insert(book, fileName, digest, false);
}

// Joined to the literal before it at compile time, so the leading space is needed to part it from
// "replace" or "ignore".
#define QUILLON_FIXITY_INSERT                                                                      \
  " into BOOKLET_FIXITY (notary_code, book_number, book_type, book_duplicated, file_name, "        \
  "file_size, sha256) values (?, ?, ?, ?, ?, ?, ?)"

bool TFixity::Insert(const TBookKey &book, const QString &fileName, const TFileDigest &digest,
                     bool replace) {
  if (!digest.read)
    throw QuillonError(Unreadable(fileName));
  SqlStatement q(m_dm.handle(), replace ? "insert or replace" QUILLON_FIXITY_INSERT
                                        : "insert or ignore" QUILLON_FIXITY_INSERT);
  BindBookKey(q, 1, book);
  q.bind(5, fileName).bind(6, digest.size).bind(7, digest.sha256);
  q.exec();
  // An insert that was ignored because fixityIdx1 already holds this book and file changes 0 rows,
  // which is how StoreMissingValue learns that nothing was stored.
  return sqlite3_changes(m_dm.handle()) > 0;
}

void TFixity::ForgetBook(const TBookKey &book) {
  for (const char *sql : {"delete from BOOKLET_FIXITY" QUILLON_BOOK_WHERE,
                          "delete from BOOKLET_AUDIT" QUILLON_BOOK_WHERE}) {
    SqlStatement q(m_dm.handle(), sql);
    BindBookKey(q, 1, book);
    q.exec();
  }
}

// auditIdx1 allows one row for a book, so a new outcome replaces the earlier one.
void TFixity::SetLastAudit(const TBookKey &book, const QString &auditDate, int failures,
                           int unchecked) {
  SqlStatement q(m_dm.handle(),
                 "insert or replace into BOOKLET_AUDIT (notary_code, book_number, book_type, "
                 "book_duplicated, audit_date, failures, unchecked) values (?, ?, ?, ?, ?, ?, ?)");
  BindBookKey(q, 1, book);
  q.bind(5, auditDate).bind(6, failures).bind(7, unchecked);
  q.exec();
}

// A book whose files merely lack stored values has failures = 0 and is not in the set, nor is one
// that was never audited.
QSet<QString> TFixity::BooksFailingLastAudit(const QString &code) {
  SqlStatement q(m_dm.handle(), "select book_number, book_type, book_duplicated from "
                                "BOOKLET_AUDIT where notary_code = ? and failures > 0");
  q.bind(1, code);
  QSet<QString> books;
  while (q.step())
    books.insert(TBookKey{code, q.text(0), q.text(1), q.text(2)}.FolderName());
  return books;
}
