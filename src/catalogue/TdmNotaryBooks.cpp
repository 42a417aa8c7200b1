#include "catalogue/BookKeySql.h"
#include "catalogue/SqlCipher.h"
#include "catalogue/TFixity.h"
#include "catalogue/TdmNotary.h"
#include "core/SolarUtl.h"

#include <QDate>
#include <QFileInfo>

namespace {
// The current local date as a Solar date text. UpdatePageInfo makes its import_date with the same
// call, so both stamps have one form.
QString Today() {
  return SolarDateText(QDate::currentDate(), QString(), true);
}

// Runs one statement whose only parameters are the four parts of the book key; RemoveBook uses it
// for its deletes.
void RunForBook(sqlite3 *db, const char *sql, const TBookKey &book) {
  SqlStatement q(db, sql);
  BindBookKey(q, 1, book);
  q.exec();
}
} // namespace

// Unlike the list readers, this does not throw: a failing query also gives false, so false alone
// does not prove that the book is absent.
bool TdmNotary::BookExists(const TBookKey &book) {
  try {
    SqlStatement q(m_db, "select 1 from BOOKLET" QUILLON_BOOK_WHERE);
    BindBookKey(q, 1, book);
    return q.step();
  } catch (const std::exception &) {
    return false;
  }
}

bool TdmNotary::CreateBook(const TBookKey &book, const QString &import_date, int32_t pgCount,
                           int32_t pgFirst, int32_t pgLast, bool isDoubleSide,
                           const std::vector<int32_t> &missedRows, QString *error) {
  try {
    {
      // The check is made here and not through BookExists, because an error in this query must
      // reach the catch below and be reported, not pass for "no such book".
      SqlStatement q(m_db, "select 1 from BOOKLET" QUILLON_BOOK_WHERE);
      BindBookKey(q, 1, book);
      if (q.step())
        return Refused(QStringLiteral("این دفتر قبلاً به سیستم وارد شده است!"), error);
    }
    // Nine of the thirteen columns are bound; a new book starts as not exported, with empty export
    // fields. Parameter 9 belongs to extra_f1, the twelfth column, because the three columns
    // before it are literals.
    SqlStatement row(m_db, "insert into BOOKLET (notary_code, book_number, book_type, "
                           "book_duplicated, page_count, first_page, last_page, import_date, "
                           "exported, export_file, export_date, extra_f1, extra_f2) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, 0, '', '', ?, '')");
    // The insert names its first four columns in the order BindBookKey uses: code, number, type,
    // duplicate mark. Reordering them would store the parts in the wrong columns.
    BindBookKey(row, 1, book);
    row.bind(5, pgCount).bind(6, pgFirst).bind(7, pgLast).bind(8, import_date);
    row.bind(9, isDoubleSide ? QStringLiteral("DoubleSide") : QString());
    row.exec();

    SqlStatement missed(m_db, "insert into BOOKLET_MISSED_ROWS (notary_code, book_type, "
                              "book_duplicated, book_number, page_number) values (?, ?, ?, ?, ?)");
    for (const int32_t row : missedRows) {
      // SQLite refuses new bindings on a statement that has been stepped until it is reset, so
      // this comes before the binds; on the first round it has nothing to undo.
      missed.reset();
      // Bound by hand because this insert lists type and duplicate mark before the number, which
      // is not the order of BindBookKey.
      missed.bind(1, book.code).bind(2, book.type).bind(3, book.duplicate).bind(4, book.number);
      missed.bind(5, row);
      missed.exec();
    }
    return true;
  } catch (const std::exception &e) {
    return Failed(e, error);
  }
}

bool TdmNotary::RemoveBook(const TBookKey &book, QString *error) {
  // All four removals belong together, so that no missed rows, pages or stored values outlive
  // their book.
  const auto remove = [&] {
    RunForBook(m_db, "delete from BOOKLET" QUILLON_BOOK_WHERE, book);
    RunForBook(m_db, "delete from BOOKLET_MISSED_ROWS" QUILLON_BOOK_WHERE, book);
    RunForBook(m_db, "delete from BOOKLET_PAGE" QUILLON_BOOK_WHERE, book);
    TFixity(*this).ForgetBook(book);
  };
  try {
    // When the caller has a transaction open, a failure here rolls nothing back: deletes already
    // made stay pending, so after false the caller has to roll back.
    InTransaction(remove);
    return true;
  } catch (const std::exception &e) {
    return Failed(e, error);
  }
}

bool TdmNotary::UpdateExportedFlag(const TBookKey &book, const QString &FileName, QString *error) {
  try {
    SqlStatement q(
        m_db,
        "update BOOKLET set exported = 1, export_file = ?, export_date = ?" QUILLON_BOOK_WHERE);
    // Stores the bare file name without its folder: "/out/book.zip" becomes "book.zip". These two
    // take parameters 1 and 2, so the key starts at 3.
    q.bind(1, QFileInfo(FileName).fileName()).bind(2, Today());
    BindBookKey(q, 3, book);
    q.exec();
    return true;
  } catch (const std::exception &e) {
    return Failed(e, error);
  }
}

bool TdmNotary::ClearExportedFlag(const TBookKey &book, QString *error) {
  try {
    RunForBook(m_db, "update BOOKLET set exported = 0" QUILLON_BOOK_WHERE, book);
    return true;
  } catch (const std::exception &e) {
    return Failed(e, error);
  }
}

bool TdmNotary::IsExported(const TBookKey &book) {
  SqlStatement q(m_db, "select exported from BOOKLET" QUILLON_BOOK_WHERE);
  BindBookKey(q, 1, book);
  return q.step() && q.integer(0) != 0;
}

QVector<TBookRow> TdmNotary::LoadBook(const QString &code) {
  SqlStatement q(m_db, "select notary_code, book_number, book_type, book_duplicated, page_count, "
                       "first_page, last_page, import_date, exported, export_file, export_date, "
                       "extra_f1, extra_f2 from BOOKLET where notary_code = ? "
                       "order by book_number, book_type");
  q.bind(1, code);
  QVector<TBookRow> rows;
  while (q.step()) {
    TBookRow row;
    // The order of TBookKey's members: code, number, type, duplicate mark. The select lists its
    // first four columns to match.
    row.key = {q.text(0), q.text(1), q.text(2), q.text(3)};
    row.page_count = static_cast<int32_t>(q.integer(4));
    row.first_page = static_cast<int32_t>(q.integer(5));
    row.last_page = static_cast<int32_t>(q.integer(6));
    row.import_date = q.text(7);
    row.exported = q.integer(8) != 0;
    row.export_file = q.text(9);
    row.export_date = q.text(10);
    row.extra_f1 = q.text(11);
    row.extra_f2 = q.text(12);
    rows.append(row);
  }
  return rows;
}

TExportList TdmNotary::GetExportBookList(const QString &code, bool allBooks) {
  // Both variants select the same columns in the same order, so one reading loop serves either;
  // only the filter on exported differs. No order is asked of the engine.
  const char *sql = allBooks ? "select book_number, book_type, book_duplicated, page_count, "
                               "exported from BOOKLET where notary_code = ?"
                             : "select book_number, book_type, book_duplicated, page_count, "
                               "exported from BOOKLET where notary_code = ? and exported = 0";
  // The list is read to its end and its statement closed before the counting queries below run for
  // each entry.
  TExportList list;
  {
    SqlStatement q(m_db, sql);
    q.bind(1, code);
    while (q.step()) {
      TExportBookList entry;
      entry.key = {code, q.text(0), q.text(1), q.text(2)};
      entry.page_count = static_cast<int32_t>(q.integer(3));
      entry.exported = q.integer(4) != 0;
      list.append(entry);
    }
  }
  for (TExportBookList &entry : list) {
    SqlStatement q(m_db, "select count(*) from BOOKLET_MISSED_ROWS" QUILLON_BOOK_WHERE);
    BindBookKey(q, 1, entry.key);
    // A count without grouping yields exactly one row, zero included, so the result of step needs
    // no test.
    q.step();
    entry.miss_count = static_cast<int32_t>(q.integer(0));
    GetBookStatus(entry.key, entry.good_count, entry.notbad_count, entry.bad_count);
  }
  return list;
}
