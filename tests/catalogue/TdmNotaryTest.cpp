#include "catalogue/TdmNotary.h"

#include "catalogue/ScriptRepository.h"
#include "catalogue/SqlCipher.h"
#include "core/Keys.h"
#include "core/QuillonError.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {
// dm holds the catalogue open when a test begins, so a test that needs the file unused must close
// dm first.
class CatalogueTest : public ::testing::Test {
protected:
  void SetUp() override {
    fileName = dir.filePath(QStringLiteral("notary_db.ldat"));
    ASSERT_TRUE(OpenTestCatalogue(dm, fileName));
  }
  QTemporaryDir dir;
  QString fileName;
  TdmNotary dm{TKeys::Defaults()};
};
} // namespace

TEST_F(CatalogueTest, NewFileIsEncryptedAndRefusesAnotherPassword) {
  QFile f(fileName);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray head = f.read(16);
  EXPECT_GT(f.size(), 0);
  // A plain SQLite file starts with this text; in an encrypted one it must not be readable.
  EXPECT_FALSE(head.startsWith("SQLite format 3"));
  f.close();
  // With dm closed, the refusal below can come only from the password and not from a catalogue in
  // use.
  dm.CloseDatabase();

  TKeys other = TKeys::Defaults();
  other.CatalogPassword = "another_pass@123";
  TdmNotary second(other);
  EXPECT_FALSE(second.OpenDatabase(fileName));
  EXPECT_FALSE(second.lastError().isEmpty());
  EXPECT_TRUE(QFile::exists(fileName)) << "a refused catalogue is never deleted";

  // The right password still works after the refused attempt, so that attempt did not spoil the
  // file.
  TdmNotary third{TKeys::Defaults()};
  EXPECT_TRUE(third.OpenDatabase(fileName)) << third.lastError().toStdString();
  EXPECT_TRUE(third.ListNotaries().isEmpty());
}

TEST_F(CatalogueTest, DamagedFileAndUnwritableFolderFailCleanly) {
  const QString junk = dir.filePath(QStringLiteral("junk.ldat"));
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file has content, so it must not pass for the empty leftover of a first start, which
  // OpenDatabase replaces with a new catalogue.
  f.write(QByteArray(4096, '\x5a'));
  f.close();
  TdmNotary other{TKeys::Defaults()};
  EXPECT_FALSE(other.OpenDatabase(junk));
  EXPECT_FALSE(other.lastError().isEmpty());

  // Missing parent folders are not created; the open fails and gives a reason.
  EXPECT_FALSE(other.OpenDatabase(dir.filePath(QStringLiteral("no/such/folder/notary_db.ldat"))));
  EXPECT_FALSE(other.lastError().isEmpty());
}

// Shared holders can coexist, while an exclusive one tolerates nobody else. The refusal works both
// ways: exclusive fails while dm is open, and shared fails once cli has exclusive access.
TEST_F(CatalogueTest, ExclusiveAccessIsRefusedWhileInUse) {
  TdmNotary cli{TKeys::Defaults()};
  EXPECT_FALSE(cli.OpenDatabase(fileName, TdmNotary::Access::Exclusive));
  TdmNotary secondApp{TKeys::Defaults()};
  EXPECT_TRUE(secondApp.OpenDatabase(fileName, TdmNotary::Access::Shared));
  // Both shared holders have to let go before the exclusive open can succeed.
  secondApp.CloseDatabase();
  dm.CloseDatabase();
  EXPECT_TRUE(cli.OpenDatabase(fileName, TdmNotary::Access::Exclusive));
  EXPECT_FALSE(secondApp.OpenDatabase(fileName, TdmNotary::Access::Shared));
}

TEST_F(CatalogueTest, OfficeCreateUpdateRemove) {
  // The apostrophes in both texts would end an SQL string literal if values were pasted into the
  // statement; they must come back unchanged.
  const QString person = QStringLiteral("علی O'Brien");
  const QString name = QStringLiteral("دفترخانه 'یک'");
  ASSERT_TRUE(dm.CreateNotary("00123", "0012345679", person, "/archive/x", 10, name));
  QString error;
  EXPECT_FALSE(dm.CreateNotary("00123", "1111111111", "Other", "/y", 1, "Other", &error))
      << "duplicate code";
  EXPECT_EQ(error, QStringLiteral("دفترخانه با کد 00123 قبلاً تعریف شده است!"));
  // A name made only of spaces is accepted here but kept as empty, and so counts as an office
  // without a name.
  ASSERT_TRUE(dm.CreateNotary("00200", "0000000000", "Reza", "/archive/y", 5, "   "));
  EXPECT_EQ(dm.NotaryCountWithoutName(), 1);

  QVector<TOffice> rows = dm.ListNotaries();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].code, QStringLiteral("00123"));
  EXPECT_EQ(rows[0].nin, QStringLiteral("0012345679"));
  EXPECT_EQ(rows[0].person_name, person);
  EXPECT_EQ(rows[0].book_count, 10);
  EXPECT_EQ(rows[0].save_path, QStringLiteral("/archive/x"));
  EXPECT_EQ(rows[0].notary_name, name);
  EXPECT_EQ(rows[1].save_path, QStringLiteral("/archive/y"));
  EXPECT_TRUE(rows[1].notary_name.isEmpty());

  EXPECT_FALSE(dm.UpdateNotary("99999", "1", "x", "/z", 1, "n")) << "unknown code";
  // An empty name clears the stored one, which raises the count of nameless offices from 1 to 2.
  ASSERT_TRUE(dm.UpdateNotary("00123", "1111111111", "Hasan", "/new", 7, ""));
  rows = dm.ListNotaries();
  EXPECT_EQ(rows[0].save_path, QStringLiteral("/new"));
  EXPECT_TRUE(rows[0].notary_name.isEmpty());
  EXPECT_EQ(rows[0].book_count, 7);
  EXPECT_EQ(dm.NotaryCountWithoutName(), 2);

  EXPECT_TRUE(dm.RemoveNotary("00123"));
  rows = dm.ListNotaries();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].code, QStringLiteral("00200"));
}

// Every changing operation keeps the engine's reason when a write is refused.
TEST_F(CatalogueTest, RefusedWritesKeepTheEnginesReason) {
  // The office has to exist before the triggers do. They fire per affected row, so without a row
  // the update and the removal would not meet them.
  ASSERT_TRUE(dm.CreateNotary("00123", "0012345679", "Ali", "/a", 1, "One"));
  for (const char *table : {"NOTARY", "BOOKLET"})
    for (const char *event : {"INSERT", "UPDATE", "DELETE"})
      ASSERT_EQ(sqlite3_exec(dm.handle(),
                             QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN "
                                            "SELECT RAISE(ABORT, 'refused by test'); END")
                                 .arg(QLatin1String(table), QLatin1String(event))
                                 .toUtf8()
                                 .constData(),
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
  QString error;
  const std::function<bool()> writes[] = {
      [&] { return dm.CreateNotary("00124", "0012345679", "Ali", "/a", 1, "Two", &error); },
      [&] { return dm.UpdateNotary("00123", "0012345679", "Reza", "/a", 1, "One", &error); },
      [&] { return dm.RemoveNotary("00123", &error); },
      [&] {
        return dm.CreateBook({"00123", "0045", "N", ""}, "14030101", 3, 1, 3, false, {}, &error);
      },
  };
  for (const auto &write : writes) {
    // Cleared so that a write which sets no message cannot pass on the text of the one before it.
    error.clear();
    EXPECT_FALSE(write());
    EXPECT_EQ(error, QStringLiteral("refused by test"));
  }
}

TEST_F(CatalogueTest, DerivedColumnsSplitAtTheFirstSeparator) {
  struct Case {
    const char *folder;
    const char *name;
    const char *path;
    const char *notary;
  };
  // Outer spaces are trimmed from folder and name, and a "$$$" within a name comes back whole,
  // with nothing of it moving into the folder.
  const Case cases[] = {
      {" /a/b ", " Name ", "/a/b", "Name"},
      {"/a", "x$$$y", "/a", "x$$$y"},
      {"/only", "", "/only", ""},
  };
  // The codes run 1, 2, 3, so rows[i] belongs to cases[i] whether the list follows the code or the
  // order of insertion.
  int code = 1;
  for (const Case &c : cases)
    ASSERT_TRUE(dm.CreateNotary(QString::number(code++), "1", "p", QString::fromUtf8(c.folder), 1,
                                QString::fromUtf8(c.name)));
  const QVector<TOffice> rows = dm.ListNotaries();
  ASSERT_EQ(rows.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].save_path.toStdString(), cases[i].path);
    EXPECT_EQ(rows[i].notary_name.toStdString(), cases[i].notary);
  }
}

TEST_F(CatalogueTest, SchemaHasTheFourTablesAfterReopen) {
  dm.CloseDatabase();
  ASSERT_TRUE(OpenTestCatalogue(dm, fileName));
  EXPECT_EQ(dm.BookCount("00123"), 0);
  EXPECT_EQ(dm.ListNotaries().size(), 0);
}

namespace {
// A file keyed as a catalogue holding only what sql makes.
void MakeKeyedFile(const QString &fileName, const char *sql) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(fileName).constData(), &db), SQLITE_OK);
  const QByteArray password = TKeys::Defaults().CatalogPassword;
  ASSERT_EQ(KeyCatalogue(db, password.constData(), int(password.size())), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// A file that cannot be read gives an empty array, so callers check for content before they
// compare, or two failed reads would look equal.
QByteArray Bytes(const QString &fileName) {
  QFile f(fileName);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden files are included because the partial files of a creation start with a dot.
QStringList FilesIn(const QTemporaryDir &dir) {
  return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
} // namespace

TEST(CatalogueFile, AnEmptyFileIsNoCatalogue) {
  // What a first start killed before the catalogue had any table left behind.
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("notary_db.ldat"));
  // Opening for writing creates the file with no bytes in it; the temporary QFile closes it at
  // once.
  ASSERT_TRUE(QFile(fileName).open(QIODevice::WriteOnly));
  TdmNotary dm{TKeys::Defaults()};
  ASSERT_TRUE(dm.OpenDatabase(fileName)) << dm.lastError().toStdString();
  // An empty answer means that no table is missing.
  EXPECT_EQ(MissingCatalogueTable(dm.handle()), QString());
  EXPECT_TRUE(dm.CreateNotary("00123", "0012345679", "Ali", "/archive", 3, "One"));
  // Commits wait for the disk, whatever the engine's default.
  sqlite3_stmt *stmt = nullptr;
  // Asked on dm's own connection, since this setting belongs to a connection and is not stored in
  // the file.
  ASSERT_EQ(sqlite3_prepare_v2(dm.handle(), "PRAGMA synchronous", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 2) << "FULL";
  sqlite3_finalize(stmt);
  // The catalogue was made under another name; nothing of that is left.
  EXPECT_EQ(FilesIn(dir), QStringList{"notary_db.ldat"});
}

TEST(CatalogueFile, OneWithoutItsTablesIsRefusedAndLeftAsItIs) {
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("notary_db.ldat"));
  // The half-made file older copies left: the fixity tables alone.
  MakeKeyedFile(fileName, "CREATE TABLE BOOKLET_FIXITY (file_name TEXT)");
  // Read before OpenDatabase has seen the file, so a change made by the refused open would show.
  const QByteArray before = Bytes(fileName);
  ASSERT_FALSE(before.isEmpty());

  TdmNotary dm{TKeys::Defaults()};
  EXPECT_FALSE(dm.OpenDatabase(fileName));
  EXPECT_FALSE(dm.IsOpen());
  EXPECT_TRUE(dm.lastError().startsWith(QStringLiteral("فایل اطلاعات برنامه ناقص است")))
      << dm.lastError().toStdString();
  EXPECT_TRUE(dm.lastError().contains(fileName)) << "names the file";
  EXPECT_TRUE(dm.lastError().contains(QStringLiteral("جدول NOTARY")));
  EXPECT_EQ(Bytes(fileName), before) << "never altered";
  EXPECT_EQ(FilesIn(dir), QStringList{"notary_db.ldat"});
}

// A table lacking a column, one of the catalogue's four or of the stored values, is
// refused by name like a missing table; the file stays as it was.
TEST(CatalogueFile, OneLackingAColumnIsRefusedAndLeftAsItIs) {
  const struct {
    const char *remove;
    const char *add;
    const char *named;
  } cases[] = {
      {"  page_count INTEGER NOT NULL,\n", "", "ستون page_count در جدول BOOKLET"},
      {"  blur_status INTEGER NOT NULL,\n", "", "ستون blur_status در جدول BOOKLET_PAGE"},
      {"",
       "CREATE TABLE BOOKLET_FIXITY (notary_code, book_number, book_type, book_duplicated, "
       "file_name, file_size);",
       "ستون sha256 در جدول BOOKLET_FIXITY"},
  };
  for (const auto &c : cases) {
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("notary_db.ldat"));
    QString script = QString::fromLatin1(kMainDbScript);
    if (*c.remove) {
      ASSERT_TRUE(script.contains(QLatin1String(c.remove))) << c.remove;
      script.remove(QLatin1String(c.remove));
    }
    MakeKeyedFile(fileName, (script + QLatin1String(c.add)).toLatin1().constData());
    const QByteArray before = Bytes(fileName);
    TdmNotary dm{TKeys::Defaults()};
    EXPECT_FALSE(dm.OpenDatabase(fileName)) << c.named;
    EXPECT_FALSE(dm.IsOpen());
    EXPECT_TRUE(dm.lastError().contains(QString::fromUtf8(c.named)))
        << dm.lastError().toStdString();
    EXPECT_TRUE(dm.lastError().contains(fileName)) << "names the file";
    EXPECT_EQ(Bytes(fileName), before) << "never altered";
  }
  // One made by this program lacks nothing.
  QTemporaryDir dir;
  TdmNotary dm{TKeys::Defaults()};
  ASSERT_TRUE(OpenTestCatalogue(dm, dir));
  EXPECT_TRUE(MissingCatalogueColumn(dm.handle()).table.isEmpty());
}

TEST(CatalogueFile, WhatACreationCutShortLeftIsRemoved) {
  QTemporaryDir dir;
  const QStringList left = {".notary_db.ldat.1f2e3d.part", ".notary_db.ldat.1f2e3d.part-journal"};
  // The user's copies beside the catalogue stay, whatever their look.
  const QStringList kept = {".other.ldat.1f2e3d.part", "notary_db.ldat.backup",
                            "notary_db.ldat.bak", "notary_db.ldat.old.part",
                            "notary_db.ldat.old001"};
  for (const QString &name : left + kept)
    ASSERT_TRUE(QFile(dir.filePath(name)).open(QIODevice::WriteOnly));
  TdmNotary dm{TKeys::Defaults()};
  ASSERT_TRUE(OpenTestCatalogue(dm, dir));
  EXPECT_EQ(FilesIn(dir), (QStringList{".other.ldat.1f2e3d.part", "notary_db.ldat",
                                       "notary_db.ldat.backup", "notary_db.ldat.bak",
                                       "notary_db.ldat.old.part", "notary_db.ldat.old001"}));
}

TEST_F(CatalogueTest, ACopyRefusedWhileAnotherWorksTouchesNothingAndSaysWhy) {
  dm.CloseDatabase();
  TdmNotary running{TKeys::Defaults()};
  ASSERT_TRUE(running.OpenDatabase(fileName, TdmNotary::Access::Exclusive));
  // What a start cut short would leave: a copy that may work removes it, a refused one not.
  const QString leftover = dir.filePath(QStringLiteral(".notary_db.ldat.1a2b3c.part"));
  ASSERT_TRUE(QFile(leftover).open(QIODevice::WriteOnly));
  running.Begin();
  ASSERT_TRUE(running.CreateNotary("00123", "0012345679", QStringLiteral("علی رضایی"), "/a", 1,
                                   QStringLiteral("یک")));
  for (const TdmNotary::Access access : {TdmNotary::Access::Exclusive, TdmNotary::Access::Shared}) {
    TdmNotary refused{TKeys::Defaults()};
    EXPECT_FALSE(refused.OpenDatabase(fileName, access));
    EXPECT_FALSE(refused.IsOpen());
    EXPECT_TRUE(
        refused.lastError().startsWith(QStringLiteral("فایل اطلاعات برنامه در حال استفاده")))
        << refused.lastError().toStdString();
    EXPECT_FALSE(refused.lastError().contains(QStringLiteral("خطای ناشناخته")));
  }
  EXPECT_TRUE(QFile::exists(leftover)) << "the refused copy cleared nothing";
  EXPECT_NO_THROW(running.Commit());
  EXPECT_EQ(running.ListNotaries().size(), 1);
}

TEST_F(CatalogueTest, AReadWaitsForAnotherCopysCommitAndIsRefusedWhenItDoesNotCome) {
  TdmNotary other{TKeys::Defaults()};
  ASSERT_TRUE(OpenTestCatalogue(other, fileName));
  const auto holdTheFile = [&other] {
    ASSERT_EQ(sqlite3_exec(other.handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
  };
  holdTheFile();
  ASSERT_TRUE(other.CreateNotary("00123", "0012345679", QStringLiteral("علی رضایی"), "/a", 1,
                                 QStringLiteral("یک")));
  std::thread committer([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.Commit();
  });
  QVector<TOffice> offices;
  EXPECT_NO_THROW(offices = dm.ListNotaries()) << "the read waits for the commit";
  committer.join();
  EXPECT_EQ(offices.size(), 1);

  holdTheFile();
  try {
    dm.ListNotaries();
    ADD_FAILURE() << "a file held past the wait is refused";
  } catch (const QuillonBusyError &e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("فایل اطلاعات برنامه در حال استفاده")))
        << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("(database is locked)")));
  }
  other.Rollback();
  EXPECT_EQ(dm.ListNotaries().size(), 1);
}

TEST_F(CatalogueTest, AReadOnlyCatalogueOrFolderIsRefusedBeforeAnyWork) {
  dm.CloseDatabase();
  const QFile::Permissions writable = QFile(fileName).permissions();
  struct Case {
    QString path;
    QFile::Permissions permissions;
    QString refusal;
  };
  const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadUser | QFile::ExeOwner;
  for (const Case &c :
       {Case{fileName, readOnly, QStringLiteral("فایل اطلاعات برنامه فقط خواندنی است")},
        Case{dir.path(), readOnly, QStringLiteral("برنامه نمی تواند در فولدر فایل اطلاعات")}}) {
    const QFile::Permissions before = QFile(c.path).permissions();
    ASSERT_TRUE(QFile(c.path).setPermissions(c.permissions));
    TdmNotary readOnlyCopy{TKeys::Defaults()};
    EXPECT_FALSE(readOnlyCopy.OpenDatabase(fileName));
    EXPECT_TRUE(readOnlyCopy.lastError().startsWith(c.refusal))
        << readOnlyCopy.lastError().toStdString();
    EXPECT_TRUE(readOnlyCopy.lastError().contains(QDir::toNativeSeparators(c.path)));
    ASSERT_TRUE(QFile(c.path).setPermissions(before));
  }
  EXPECT_EQ(QFile(fileName).permissions(), writable);
  EXPECT_TRUE(OpenTestCatalogue(dm, fileName));
}

TEST(CatalogueFormat, ACatalogueOfSqlCipher3OpensAndTakesWrites) {
  // Written by SQLCipher 3.4 with its defaults and no setting of its own, as every
  // catalogue of Debian 12 was; whatever version runs the test must read it.
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("notary_db.ldat"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_CATALOGUE_FIXTURES "/catalogue-sqlcipher3.ldat"),
                          fileName));
  ASSERT_TRUE(QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner));
  TdmNotary dm{TKeys::Defaults()};
  ASSERT_TRUE(dm.OpenDatabase(fileName)) << dm.lastError().toStdString();
  const std::optional<TOffice> office = dm.FindOffice(QStringLiteral("00123"));
  ASSERT_TRUE(office.has_value());
  EXPECT_EQ(office->notary_name, QStringLiteral("دفترخانه ۱۲۳"));
  EXPECT_TRUE(dm.CreateNotary("00124", "0012345679", "Ali", "/archive", 3, "Two"));
  dm.CloseDatabase();
  // Still the same format: pages of 1024 bytes, read by a connection keyed as the
  // catalogue's, and the file did not grow into larger pages.
  EXPECT_EQ(QFileInfo(fileName).size() % 1024, 0);
  ASSERT_TRUE(dm.OpenDatabase(fileName)) << dm.lastError().toStdString();
  EXPECT_EQ(dm.ListNotaries().size(), 2);
}

TEST(CatalogueFormat, AFileOfOtherCipherSettingsIsRefused) {
  // The format is the catalogue's, not the library's of the day: a file keyed with
  // the same password but larger pages and more rounds is not one.
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("notary_db.ldat"));
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(fileName).constData(), &db), SQLITE_OK);
  const QByteArray password = TKeys::Defaults().CatalogPassword;
  ASSERT_EQ(sqlite3_key(db, password.constData(), int(password.size())), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA cipher_page_size = 4096; PRAGMA kdf_iter = 256000;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, kMainDbScript, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  TdmNotary dm{TKeys::Defaults()};
  EXPECT_FALSE(dm.OpenDatabase(fileName));
}
