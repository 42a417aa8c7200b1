/*
 * Reads the rows of one book from one of three tables without a column list in the code: the
 * table's own description supplies names and declared types, and these decide how each value is
 * read. ReadBookTable gets the two statements from SqlOf, turns the description into column kinds
 * with KindOf, then reads the rows through ValueOf.
 */
#include "catalogue/BookKeySql.h"
#include "catalogue/TdmNotary.h"

namespace {
// Whole statements are kept for each table because SQLite cannot take a table name as a bound
// parameter.
struct TTableSql {
  const char *columns;
  const char *rows;
};

// rowid order is the order the rows were written, so that the same book reads
// the same way every time.
TTableSql SqlOf(TBookTable table) {
  switch (table) {
  case TBookTable::Booklet:
    return {"pragma table_info(BOOKLET)",
            "select * from BOOKLET" QUILLON_BOOK_WHERE " order by rowid"};
  case TBookTable::Page:
    return {"pragma table_info(BOOKLET_PAGE)",
            "select * from BOOKLET_PAGE" QUILLON_BOOK_WHERE " order by rowid"};
  // Leaves the switch for the return below, so the function ends in a return on every path.
  case TBookTable::MissedRows: break;
  }
  return {"pragma table_info(BOOKLET_MISSED_ROWS)",
          "select * from BOOKLET_MISSED_ROWS" QUILLON_BOOK_WHERE " order by rowid"};
}

// Matches the start of the declared type in any letter case. "integer" gives Integer, or AutoInc
// for a key column, while "VARCHAR(20)" and other unlisted types fall through to Text.
TColumnKind KindOf(const QString &declaredType, bool primaryKey) {
  const QString type = declaredType.toUpper();
  if (type.startsWith(QLatin1String("INTEGER")))
    return primaryKey ? TColumnKind::AutoInc : TColumnKind::Integer;
  if (type.startsWith(QLatin1String("LARGEINT")))
    return TColumnKind::LargeInt;
  if (type.startsWith(QLatin1String("FLOAT")))
    return TColumnKind::Float;
  if (type.startsWith(QLatin1String("LOGICAL")))
    return TColumnKind::Logical;
  return TColumnKind::Text;
}

// A null becomes an invalid QVariant, which keeps it apart from empty text, 0 and false. The three
// whole-number kinds share the 64-bit read at the end.
QVariant ValueOf(const SqlStatement &q, int column, TColumnKind kind) {
  if (q.isNull(column))
    return {};
  switch (kind) {
  case TColumnKind::Text: return q.text(column);
  case TColumnKind::Float: return q.real(column);
  case TColumnKind::Logical: return q.integer(column) != 0;
  case TColumnKind::Integer:
  case TColumnKind::LargeInt:
  case TColumnKind::AutoInc: break;
  }
  return QVariant::fromValue<qint64>(q.integer(column));
}
} // namespace

TTableRows TdmNotary::ReadBookTable(TBookTable table, const TBookKey &book) {
  const TTableSql sql = SqlOf(table);
  TTableRows result;
  {
    SqlStatement info(m_db, sql.columns);
    while (info.step()) {
      // In the rows of table_info, field 1 is the column name, 2 the declared type and 5 the place
      // in the primary key, 0 for a column outside it.
      result.columns.append(info.text(1));
      result.kinds.append(KindOf(info.text(2), info.integer(5) != 0));
    }
  }
  SqlStatement q(m_db, sql.rows);
  BindBookKey(q, 1, book);
  while (q.step()) {
    QVariantList row;
    row.reserve(result.kinds.size());
    // "select *" yields the columns in the order table_info lists them, so the kind at an index
    // fits the value at that index.
    for (int column = 0; column < result.kinds.size(); ++column)
      row.append(ValueOf(q, column, result.kinds[column]));
    result.rows.append(row);
  }
  return result;
}
