#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement of the catalogue. Values are always bound, never
// written into the statement text. Errors throw QuillonError with the engine's text.
class SqlStatement {
public:
  SqlStatement(sqlite3 *db, const char *sql);
  ~SqlStatement();
  SqlStatement(const SqlStatement &) = delete;
  SqlStatement &operator=(const SqlStatement &) = delete;

  SqlStatement &bind(int index, const QString &value);
  SqlStatement &bind(int index, int64_t value);
  SqlStatement &bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  SqlStatement &bind(int index, double value);
  SqlStatement &bind(int index, bool value);
  SqlStatement &bindNull(int index);

  // Advances to the next row; false when there is none.
  bool step();
  // Runs a statement that returns no rows.
  void exec();
  void reset();

  int columnCount() const;
  QString columnName(int column) const;
  bool isNull(int column) const;
  QString text(int column) const;
  int64_t integer(int column) const;
  double real(int column) const;

private:
  sqlite3 *m_db;
  sqlite3_stmt *m_stmt = nullptr;
};
