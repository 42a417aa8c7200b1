#pragma once

#include "catalogue/BookRows.h"
#include "catalogue/TransactionScope.h"
#include "core/Keys.h"
#include "core/Office.h"
#include "core/OsUtils.h"

#include <QString>
#include <QVector>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
class SqlStatement;

// How long an operation waits for another copy's commit before it is refused.
constexpr int kCatalogueBusyWaitMs = 5000;
struct TBookInfo;
struct TProcessResult;

// The catalogue: one encrypted SQLCipher file, its connection and every
// operation on it. Changing operations return false on any error and write its
// reason to *error when error is given; reading operations throw QuillonError.
class TdmNotary {
public:
  enum class Access {
    Shared,   // the desktop application: other copies may work beside it
    Exclusive // headless tools: refuse while anybody else has the catalogue
  };

  // keys: the secrets of this installation; the catalogue password opens the
  // file, and windows holding the catalogue take the other keys from here.
  explicit TdmNotary(const TKeys &keys);
  ~TdmNotary();
  TdmNotary(const TdmNotary &) = delete;
  TdmNotary &operator=(const TdmNotary &) = delete;

  // Opens fileName, creating the catalogue when the file does not exist or is
  // empty; a new catalogue is made beside it under a part name and comes into
  // place only with all its tables. A file that lacks one of the tables, or a
  // column of one, is refused and left as it is; so is a read-only one. A copy
  // refused because another holds the file has touched nothing. On failure
  // returns false and leaves the message to show in lastError(): a refusal that
  // says what to do, or the general error heading with the engine's reason.
  bool OpenDatabase(const QString &fileName, Access access = Access::Shared);
  void CloseDatabase();
  bool IsOpen() const { return m_db != nullptr; }
  // Why OpenDatabase failed.
  const QString &lastError() const { return m_lastError; }
  const QString &fileName() const { return m_fileName; }
  const TKeys &keys() const { return m_keys; }

  // Offices.
  bool CreateNotary(const QString &code, const QString &nin, const QString &person,
                    const QString &save_path, int cnt, const QString &notaryName,
                    QString *error = nullptr);
  bool UpdateNotary(const QString &code, const QString &nin, const QString &person,
                    const QString &save_path, int cnt, const QString &notaryName,
                    QString *error = nullptr);
  bool RemoveNotary(const QString &code, QString *error = nullptr);
  int NotaryCountWithoutName();
  // The office list, in the engine's natural order.
  QVector<TOffice> ListNotaries();
  // The office of code from the office list; nothing when it is not there.
  std::optional<TOffice> FindOffice(const QString &code);
  // The number of books recorded for an office.
  int BookCount(const QString &notaryCode);

  // Books and pages. An empty duplicate mark is stored and matched as empty text.
  bool BookExists(const TBookKey &book);
  // False, writing nothing, when the book exists. missedRows: the book's rows
  // without an image, in the order typed. Without a transaction of the caller,
  // a failure part way leaves the rows already written.
  bool CreateBook(const TBookKey &book, const QString &import_date, int32_t pgCount,
                  int32_t pgFirst, int32_t pgLast, bool isDoubleSide,
                  const std::vector<int32_t> &missedRows, QString *error = nullptr);
  bool CreatePage(const QString &code, const TBookInfo &bi, QString *error = nullptr);
  // Stores the measurements of a replacement image and the verdicts derived from
  // them, for the one row with this number and row duplicate mark.
  bool UpdatePageInfo(const TPageKey &page, const TProcessResult &pr, QString *error = nullptr);
  // The book row, its missed rows, its pages and its stored values: in the caller's
  // transaction when one is open, else in one of its own.
  bool RemoveBook(const TBookKey &book, QString *error = nullptr);
  bool UpdateExportedFlag(const TBookKey &book, const QString &FileName, QString *error = nullptr);
  // The book's package no longer holds what the book holds (a page was replaced): it is
  // listed as not exported until its package is built again. The name and date of the
  // package built last stay.
  bool ClearExportedFlag(const TBookKey &book, QString *error = nullptr);
  // Whether the book is marked exported; false for a book not recorded.
  bool IsExported(const TBookKey &book);

  // The office's books, by book_number then book_type, as text.
  QVector<TBookRow> LoadBook(const QString &code);
  // The book's pages by page_number; rows of one number in the order written.
  QVector<TPageRow> LoadBookPages(const TBookKey &book);
  // Pages with quality_status 1, 2 and 3; other values count nowhere.
  void GetBookStatus(const TBookKey &book, int32_t &good, int32_t &notbad, int32_t &bad);
  // allBooks false lists only the books not exported yet.
  TExportList GetExportBookList(const QString &code, bool allBooks);
  // Every column of the book's rows in one table, in the order written.
  TTableRows ReadBookTable(TBookTable table, const TBookKey &book);

  // A transaction spanning several operations, such as the recording of a new
  // book. Begin and Commit throw QuillonError; Rollback does nothing when no
  // transaction is open.
  void Begin();
  void Commit();
  void Rollback();

  // Runs fn inside one transaction: committed when fn returns, rolled back when it throws.
  // Inside a transaction the caller has open, fn joins it: its changes go, or stay, with
  // the rest of the caller's.
  template <typename Fn> void InTransaction(Fn &&fn) {
    if (InOpenTransaction()) {
      fn();
      return;
    }
    TTransactionScope scope(*this);
    fn();
    scope.Commit();
  }
  bool InOpenTransaction() const;

  sqlite3 *handle() const { return m_db; }

private:
  // Takes the lock of the file that says who else may work with it; refuses when
  // another copy holds it.
  void LockOrRefuse(const QString &fileName, Access access);
  // Opens and keys the connection and proves the password.
  void Connect(const QString &fileName, int flags);
  void CreateCatalogueFile(const QString &fileName);
  void CreateSchema();
  // Keeps the reason of a failed changing operation; always false.
  // Writes e's message to *error when given; false.
  static bool Failed(const std::exception &e, QString *error);
  static bool Refused(const QString &reason, QString *error);
  bool NotaryExists(const QString &code);

  const TKeys m_keys;
  sqlite3 *m_db = nullptr;
  OsUtils::TFileLock m_lock;
  QString m_fileName;
  QString m_lastError;
};

// The first table of the catalogue that db lacks; empty when it has them all.
// Throws QuillonError when db cannot be read.
QString MissingCatalogueTable(sqlite3 *db);
// The first column that a table of db lacks, of the tables this program makes (those
// db does not hold at all are left to MissingCatalogueTable); both empty when none
// lacks any. Throws QuillonError when db cannot be read.
struct TMissingColumn {
  QString table;
  QString column;
};
TMissingColumn MissingCatalogueColumn(sqlite3 *db);

// The reason CreateNotary gives for a code that is taken.
QString NotaryExistsText(const QString &code);

// Packs the office name behind the folder, separated by "$$$", when it has one.
QString PackNotaryPath(const QString &folder, const QString &notaryName);
