#include "catalogue/SqlStatement.h"

#include "catalogue/SqlCipher.h"
#include "catalogue/TdmNotary.h"
#include "core/QuillonError.h"

namespace {
[[noreturn]] void Fail(sqlite3 *db) {
  const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
  const int code = sqlite3_errcode(db) & 0xFF;
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
    throw QuillonBusyError(
        QStringLiteral("فایل اطلاعات برنامه در حال استفاده برنامه دیگری است و پس از %1 ثانیه "
                       "انتظار آزاد نشد؛ کار انجام نشد، کمی بعد دوباره تلاش کنید. (%2)")
            .arg(kCatalogueBusyWaitMs / 1000)
            .arg(reason));
  throw QuillonError(reason);
}
} // namespace

SqlStatement::SqlStatement(sqlite3 *db, const char *sql) : m_db(db) {
  if (!db)
    throw QuillonError(QStringLiteral("فایل اطلاعات برنامه باز نیست"));
  if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
    Fail(db);
}

SqlStatement::~SqlStatement() {
  sqlite3_finalize(m_stmt);
}

SqlStatement &SqlStatement::bind(int index, const QString &value) {
  const QByteArray utf8 = value.toUtf8();
  // SQLITE_TRANSIENT makes SQLite take its own copy, as the buffer is gone when this method
  // returns.
  if (sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK)
    Fail(m_db);
  return *this;
}

SqlStatement &SqlStatement::bind(int index, int64_t value) {
  if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
    Fail(m_db);
  return *this;
}

SqlStatement &SqlStatement::bind(int index, double value) {
  if (sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK)
    Fail(m_db);
  return *this;
}

SqlStatement &SqlStatement::bind(int index, bool value) {
  // The cast selects the 64-bit overload; a plain int would be ambiguous between the overloads.
  return bind(index, static_cast<int64_t>(value ? 1 : 0));
}

SqlStatement &SqlStatement::bindNull(int index) {
  if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
    Fail(m_db);
  return *this;
}

bool SqlStatement::step() {
  const int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW)
    return true;
  if (rc == SQLITE_DONE)
    return false;
  Fail(m_db);
}

void SqlStatement::exec() {
  while (step()) {
  }
}

void SqlStatement::reset() {
  sqlite3_reset(m_stmt);
  // A reset alone keeps the old values. After clearing, a parameter not bound again is NULL.
  sqlite3_clear_bindings(m_stmt);
}

int SqlStatement::columnCount() const {
  return sqlite3_column_count(m_stmt);
}

QString SqlStatement::columnName(int column) const {
  return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

bool SqlStatement::isNull(int column) const {
  return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString SqlStatement::text(int column) const {
  const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
  // The text must be fetched before its length, so that the byte count is that of the UTF-8 form.
  // NULL gives a null QString.
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

int64_t SqlStatement::integer(int column) const {
  // A NULL column reads as 0 here and in real(); isNull() tells the two apart.
  return sqlite3_column_int64(m_stmt, column);
}

double SqlStatement::real(int column) const {
  return sqlite3_column_double(m_stmt, column);
}
