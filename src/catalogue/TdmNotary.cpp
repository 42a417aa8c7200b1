#include "catalogue/TdmNotary.h"

#include "catalogue/ScriptRepository.h"
#include "catalogue/SqlCipher.h"
#include "catalogue/SqlStatement.h"
#include "catalogue/TBookJournal.h"
#include "catalogue/TFixity.h"
#include "core/DataFolder.h"
#include "core/PartFiles.h"
#include "core/QuillonError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace {
// Parts the folder from the office name inside the one column save_path. The SQL in ListNotaries
// spells out the same three characters and skips their length, so both must change together.
const char kSeparator[] = "$$$";

// A refusal of the catalogue that says all there is to say; any other error of the
// start is shown after the general error heading.
class TCatalogueRefusal : public QuillonError {
public:
  using QuillonError::QuillonError;
};

QString InUseText() {
  return QStringLiteral("فایل اطلاعات برنامه در حال استفاده برنامه دیگری است؛ پس از بستن آن "
                        "برنامه دوباره تلاش کنید.");
}

QString UnknownErrorText(const QString &reason) {
  return QStringLiteral("خطای ناشناخته:\r") + reason;
}

QString IsolatedPath(const QString &path) {
  return QChar(0x2066) + QDir::toNativeSeparators(path) + QChar(0x2069);
}

QString UnreadableText(const QString &fileName) {
  return QStringLiteral("فایل اطلاعات برنامه قابل خواندن نیست:\r") + IsolatedPath(fileName);
}

QString ReadOnlyText(const QString &fileName) {
  return QStringLiteral("فایل اطلاعات برنامه فقط خواندنی است و برنامه نمی تواند در آن بنویسد:\r") +
         IsolatedPath(fileName);
}

QString ReadOnlyFolderText(const QString &folder) {
  return QStringLiteral("برنامه نمی تواند در فولدر فایل اطلاعات برنامه بنویسد:\r") +
         IsolatedPath(folder);
}

QString MissingFolderText(const QString &folder) {
  return QStringLiteral("فولدر فایل اطلاعات برنامه وجود ندارد:\r") + IsolatedPath(folder);
}

// Judged before any work begins, as the folders of the data are: by the owner's
// permission bits, so that a file or folder made read-only is refused by root too.
void RefuseIfReadOnly(const QString &fileName) {
  const QFileInfo file(fileName);
  if (file.exists() && !file.permissions().testFlag(QFileDevice::WriteOwner))
    throw TCatalogueRefusal(ReadOnlyText(fileName));
  // The engine writes its journal beside the catalogue at every commit, and a new
  // catalogue is made there.
  if (!QFileInfo(file.absolutePath()).isDir())
    throw TCatalogueRefusal(MissingFolderText(file.absolutePath()));
  if (!OsUtils::UserCanWriteFolder(file.absolutePath()))
    throw TCatalogueRefusal(ReadOnlyFolderText(file.absolutePath()));
}

// The refusal of a file that opens as a catalogue but lacks one of its tables.
QString MissingTableText(const QString &fileName, const QString &table) {
  // The two QChar values are Unicode's left-to-right isolate and its end; they keep the path in
  // reading order within the right-to-left sentence.
  return QStringLiteral("فایل اطلاعات برنامه ناقص است و باز نمی شود:\r") + QChar(0x2066) +
         QDir::toNativeSeparators(fileName) + QChar(0x2069) + QStringLiteral("\rجدول ") + table +
         QStringLiteral(" در آن وجود ندارد. این فایل تغییری نکرده است؛ آن را با آخرین نسخه "
                        "پشتیبان جایگزین کنید.");
}

// A file of no bytes holds nothing to lose: a first start that was cut short
// before the catalogue was complete.
// The refusal of a file whose table lacks one of its columns.
QString MissingColumnText(const QString &fileName, const TMissingColumn &missing) {
  return QStringLiteral("فایل اطلاعات برنامه ناقص است و باز نمی شود:\r") + QChar(0x2066) +
         QDir::toNativeSeparators(fileName) + QChar(0x2069) + QStringLiteral("\rستون ") +
         missing.column + QStringLiteral(" در جدول ") + missing.table +
         QStringLiteral(" وجود ندارد. این فایل تغییری نکرده است؛ آن را با آخرین نسخه "
                        "پشتیبان جایگزین کنید.");
}

// A file of no bytes holds nothing to lose: a first start that was cut short
// before the catalogue was complete.
bool NoCatalogueYet(const QString &fileName) {
  // A folder of that name counts as present, whatever size is reported for it, so no catalogue is
  // built in its place.
  const QFileInfo file(fileName);
  return !file.exists() || (file.isFile() && file.size() == 0);
}

// The catalogue's own name and nothing else, for recognising its part files.
QRegularExpression CatalogueNames(const QString &fileName) {
  // Escaping makes a dot in the file name match only a dot.
  return QRegularExpression(QRegularExpression::escape(QFileInfo(fileName).fileName()));
}

void Execute(sqlite3 *db, const char *sql) {
  char *error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const QString text = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    throw QuillonError(text);
  }
}
} // namespace

// Returns the first missing table in the order listed, or an empty string when all four are there.
QString MissingCatalogueTable(sqlite3 *db) {
  for (const char *table : {"NOTARY", "BOOKLET", "BOOKLET_MISSED_ROWS", "BOOKLET_PAGE"}) {
    // SQLite's table names ignore case, so the lookup does too.
    SqlStatement q(db, "select 1 from sqlite_master where type = 'table' and name = ? "
                       "collate nocase");
    q.bind(1, QString::fromLatin1(table));
    if (!q.step())
      return QLatin1String(table);
  }
  return {};
}

namespace {
// The column names of table in db, in upper case (the engine ignores their case).
QStringList ColumnsOf(sqlite3 *db, const QString &table) {
  // A table name cannot be bound; these are the catalogue's own, never outside input.
  const QByteArray sql = "PRAGMA table_info(\"" + table.toLatin1() + "\")";
  SqlStatement q(db, sql.constData());
  QStringList columns;
  while (q.step())
    columns << q.text(1).toUpper();
  return columns;
}
} // namespace

TMissingColumn MissingCatalogueColumn(sqlite3 *db) {
  // The tables as this program makes them, in a catalogue made in memory.
  sqlite3 *made = nullptr;
  if (sqlite3_open(":memory:", &made) != SQLITE_OK) {
    sqlite3_close(made);
    throw QuillonError(QStringLiteral("ستونهای فایل اطلاعات برنامه بررسی نشد: حافظه کافی نیست "
                                      "(out of memory)"));
  }
  const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closeMade(made, sqlite3_close);
  Execute(made, kMainDbScript);
  TFixity::CreateTables(made);
  SqlStatement tables(made, "select name from sqlite_master where type = 'table' order by rowid");
  while (tables.step()) {
    const QString table = tables.text(0);
    // A table of its own that is not there yet is made at start, whole.
    const QStringList present = ColumnsOf(db, table);
    if (present.isEmpty())
      continue;
    SqlStatement columns(made, ("PRAGMA table_info(\"" + table.toLatin1() + "\")").constData());
    while (columns.step())
      if (!present.contains(columns.text(1).toUpper()))
        return {table, columns.text(1)};
  }
  return {};
}

// For example "D:/a" and "Office 5" become "D:/a$$$Office 5". A blank name adds no separator, and
// such rows are what NotaryCountWithoutName counts.
QString PackNotaryPath(const QString &folder, const QString &notaryName) {
  if (notaryName.trimmed().isEmpty())
    return folder;
  return folder + QLatin1String(kSeparator) + notaryName;
}

TdmNotary::TdmNotary(const TKeys &keys) : m_keys(keys) {}

TdmNotary::~TdmNotary() {
  CloseDatabase();
}

// May be called with nothing open, as OpenDatabase does on a fresh object. The connection is
// closed before the lock is released, so the lock covers the whole time the file is in use.
void TdmNotary::CloseDatabase() {
  if (m_db) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
  }
  m_lock.Unlock();
}

bool TdmNotary::OpenDatabase(const QString &fileName, Access access) {
  CloseDatabase();
  m_fileName = fileName;
  m_lastError.clear();
  try {
    // A copy that may not work beside the ones running must learn it before it
    // touches the file: even a read of the schema makes a running copy's commit
    // wait, and a clean-up or a new catalogue would pull the ground from under it.
    const bool existed = !NoCatalogueYet(fileName);
    if (existed)
      LockOrRefuse(fileName, access);
    RefuseIfReadOnly(fileName);
    {
      // One copy of the program makes a missing catalogue while the others wait;
      // the first to come also clears what a start cut short left beside it.
      const QString folder = QFileInfo(fileName).absolutePath();
      const TFolderRun run(folder, CatalogueNames(fileName),
                           NoCatalogueYet(fileName) ? TFolderRun::Company::Alone
                                                    : TFolderRun::Company::Shared);
      if (NoCatalogueYet(fileName))
        CreateCatalogueFile(fileName);
    }
    if (!existed)
      LockOrRefuse(fileName, access);
    // Never created here: a catalogue comes into place only whole.
    Connect(fileName, SQLITE_OPEN_READWRITE);
    if (sqlite3_db_readonly(m_db, "main") == 1)
      throw TCatalogueRefusal(ReadOnlyText(fileName));
    // Nothing is written into a file that lacks a table of its own.
    if (const QString missing = MissingCatalogueTable(m_db); !missing.isEmpty())
      throw TCatalogueRefusal(MissingTableText(fileName, missing));
    if (const TMissingColumn missing = MissingCatalogueColumn(m_db); !missing.table.isEmpty())
      throw TCatalogueRefusal(MissingColumnText(fileName, missing));
    TFixity::CreateTables(m_db);
    TBookJournal::CreateTable(m_db);
    return true;
  } catch (const TCatalogueRefusal &e) {
    m_lastError = e.message();
  } catch (const QuillonError &e) {
    m_lastError = UnknownErrorText(e.message());
  } catch (const std::exception &e) {
    m_lastError = UnknownErrorText(QString::fromUtf8(e.what()));
  }
  CloseDatabase();
  return false;
}

void TdmNotary::LockOrRefuse(const QString &fileName, Access access) {
  if (m_lock.Lock(fileName, access == Access::Exclusive))
    return;
  if (m_lock.busy())
    throw TCatalogueRefusal(InUseText());
  throw TCatalogueRefusal(UnreadableText(fileName));
}

void TdmNotary::Connect(const QString &fileName, int flags) {
  const QByteArray path = QFile::encodeName(fileName);
  if (sqlite3_open_v2(path.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
    const QString error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                               : QStringLiteral("unable to open database file");
    throw QuillonError(error);
  }
  // Another copy's commit holds the file for a moment: wait for it rather than fail.
  sqlite3_busy_timeout(m_db, kCatalogueBusyWaitMs);
  const QByteArray &password = m_keys.CatalogPassword;
  if (KeyCatalogue(m_db, password.constData(), static_cast<int>(password.size())) != SQLITE_OK)
    throw QuillonError(QString::fromUtf8(sqlite3_errmsg(m_db)));
  // Reading the schema proves the password: a file made with another
  // password, or no catalogue at all, fails here.
  SqlStatement(m_db, "SELECT count(*) FROM sqlite_master").exec();
  // A commit returns only once the journal and the file are on the disk.
  Execute(m_db, "PRAGMA synchronous = FULL");
}

void TdmNotary::CreateCatalogueFile(const QString &fileName) {
  const QString part = UnusedPartName(fileName);
  const auto removePart = [&part] {
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
  };
  try {
    // Made private before the engine writes into it; its journal takes the same
    // permissions, and so does the catalogue it becomes.
    QFile made(part);
    if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile))
      throw QuillonError(QStringLiteral("فایل اطلاعات برنامه ساخته نشد: %1 (%2)")
                             .arg(QDir::toNativeSeparators(part), made.errorString()));
    made.close();
    Connect(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    CreateSchema();
    TFixity::CreateTables(m_db);
    TBookJournal::CreateTable(m_db);
    CloseDatabase();
    // An empty file in the way holds nothing and is replaced; any other is kept.
    const auto existing = QFileInfo::exists(fileName) ? OsUtils::TDurableSteps::Existing::Replace
                                                      : OsUtils::TDurableSteps::Existing::Keep;
    QString error;
    if (!OsUtils::TDurableSteps().PutInPlace(part, fileName, &error, existing) &&
        !QFileInfo::exists(fileName))
      throw QuillonError(error);
  } catch (...) {
    CloseDatabase();
    removePart();
    throw;
  }
  // Another copy's catalogue may have come first; ours then goes.
  removePart();
}

void TdmNotary::CreateSchema() {
  InTransaction([this] {
    const char *sql = kMainDbScript;
    while (sql && *sql) {
      sqlite3_stmt *stmt = nullptr;
      const char *tail = nullptr;
      // Compiles only the first statement of the text and points tail at the rest. From "create A;
      // create B;" the first pass takes A and the second starts at " create B;".
      if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, &tail) != SQLITE_OK)
        throw QuillonError(QString::fromUtf8(sqlite3_errmsg(m_db)));
      // Blank space or a comment after the last statement compiles to no statement at all.
      if (stmt) {
        const int rc = sqlite3_step(stmt);
        // Finalized before the result is judged, so the throw below does not leak the statement.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
          throw QuillonError(QString::fromUtf8(sqlite3_errmsg(m_db)));
      }
      sql = tail;
    }
  });
}

void TdmNotary::Begin() {
  // IMMEDIATE takes the write lock at once, so a busy catalogue shows here and not halfway through
  // the changes.
  SqlStatement(m_db, "BEGIN IMMEDIATE").exec();
}
void TdmNotary::Commit() {
  SqlStatement(m_db, "COMMIT").exec();
}
bool TdmNotary::InOpenTransaction() const {
  // SQLite switches autocommit off between BEGIN and the end of the transaction.
  return m_db && !sqlite3_get_autocommit(m_db);
}
void TdmNotary::Rollback() {
  // Some errors make SQLite roll back by itself, and a second ROLLBACK would then fail. The result
  // is ignored, so this can run during cleanup without throwing.
  if (InOpenTransaction())
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

QString NotaryExistsText(const QString &code) {
  return QStringLiteral("دفترخانه با کد %1 قبلاً تعریف شده است!").arg(code);
}

// Like Refused, always returns false, so that a caller can report and return in one statement;
// error may be null.
bool TdmNotary::Failed(const std::exception &e, QString *error) {
  const auto *own = dynamic_cast<const QuillonError *>(&e);
  return Refused(own ? own->message() : QString::fromUtf8(e.what()), error);
}

bool TdmNotary::Refused(const QString &reason, QString *error) {
  if (error)
    *error = reason;
  return false;
}

bool TdmNotary::NotaryExists(const QString &code) {
  SqlStatement q(m_db, "select 1 from NOTARY where code = ?");
  q.bind(1, code);
  return q.step();
}

bool TdmNotary::CreateNotary(const QString &code, const QString &nin, const QString &person,
                             const QString &save_path, int cnt, const QString &notaryName,
                             QString *error) {
  try {
    // Checked first so that a duplicate code gets its own message instead of the engine's.
    if (NotaryExists(code))
      return Refused(NotaryExistsText(code), error);
    SqlStatement q(m_db, "insert into NOTARY (code, nin, person_name, book_count, save_path) "
                         "values (?, ?, ?, ?, ?)");
    q.bind(1, code).bind(2, nin).bind(3, person).bind(4, cnt).bind(
        5, PackNotaryPath(save_path, notaryName));
    q.exec();
    return true;
  } catch (const std::exception &e) {
    return Failed(e, error);
  }
}

bool TdmNotary::UpdateNotary(const QString &code, const QString &nin, const QString &person,
                             const QString &save_path, int cnt, const QString &notaryName,
                             QString *error) {
  try {
    // An update that matches no row succeeds in SQL, so an unknown code has to be caught here.
    if (!NotaryExists(code))
      return Refused(QStringLiteral("دفترخانه با کد %1 تعریف نشده است!").arg(code), error);
    SqlStatement q(m_db, "update NOTARY set nin = ?, person_name = ?, book_count = ?, "
                         "save_path = ? where code = ?");
    q.bind(1, nin)
        .bind(2, person)
        .bind(3, cnt)
        .bind(4, PackNotaryPath(save_path, notaryName))
        .bind(5, code);
    q.exec();
    return true;
  } catch (const std::exception &e) {
    return Failed(e, error);
  }
}

// Deletes the row in NOTARY only; the statement names no book table. An unknown code also returns
// true, because deleting nothing is no error.
bool TdmNotary::RemoveNotary(const QString &code, QString *error) {
  try {
    SqlStatement q(m_db, "delete from NOTARY where code = ?");
    q.bind(1, code);
    q.exec();
    return true;
  } catch (const std::exception &e) {
    return Failed(e, error);
  }
}

// Errors are swallowed and the count reached so far is returned, so 0 can also mean that the table
// could not be read.
int TdmNotary::NotaryCountWithoutName() {
  int count = 0;
  try {
    SqlStatement q(m_db, "select save_path from notary");
    while (q.step())
      if (!q.text(0).contains(QLatin1String(kSeparator)))
        ++count;
  } catch (const std::exception &) {
  }
  return count;
}

QVector<TOffice> TdmNotary::ListNotaries() {
  // Undoes PackNotaryPath. In "D:/a$$$Office 5" instr gives 5, so the path is the first 4
  // characters and the name starts at 8. Without a separator the whole column is the path and the
  // name is empty.
  SqlStatement q(
      m_db, "select code, nin, person_name, book_count, "
            "case instr(save_path, '$$$') when 0 then save_path "
            "else trim(substr(save_path, 1, instr(save_path, '$$$') - 1)) end as save_path, "
            "case instr(save_path, '$$$') when 0 then '' "
            "else trim(substr(save_path, instr(save_path, '$$$') + 3, 255)) end as notary_name "
            "from notary");
  QVector<TOffice> rows;
  while (q.step()) {
    TOffice row;
    row.code = q.text(0);
    row.nin = q.text(1);
    row.person_name = q.text(2);
    row.book_count = static_cast<int>(q.integer(3));
    row.save_path = q.text(4);
    row.notary_name = q.text(5);
    rows.append(row);
  }
  return rows;
}

// Searches the result of ListNotaries, so the path and name come already split.
std::optional<TOffice> TdmNotary::FindOffice(const QString &code) {
  for (const TOffice &office : ListNotaries())
    if (office.code == code)
      return office;
  return std::nullopt;
}

int TdmNotary::BookCount(const QString &notaryCode) {
  SqlStatement q(m_db, "select count(*) from BOOKLET where notary_code = ?");
  q.bind(1, notaryCode);
  // count(*) yields a row even when no book matches, so the result of step needs no test.
  q.step();
  return static_cast<int>(q.integer(0));
}
