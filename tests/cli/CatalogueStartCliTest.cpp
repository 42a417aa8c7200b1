#include "CliRun.h"
#include "catalogue/ScriptRepository.h"
#include "catalogue/SqlCipher.h"
#include "core/Keys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// Each test runs its own copy of the command line tool, whose catalogue lies beside it.
class CatalogueStartCli : public ::testing::Test {
protected:
  void SetUp() override {
    exe = dir.filePath(QStringLiteral("quillon-cli"));
    catalogue = dir.filePath(QStringLiteral("notary_db.ldat"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_BIN_DIR "/quillon-cli"), exe));
  }
  CliResult Run(const QStringList &args) { return RunCli(exe, args, 30000); }

  // A file keyed as a catalogue holding only what sql makes.
  void MakeCatalogue(const char *sql) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(catalogue).constData(), &db), SQLITE_OK);
    const QByteArray password = TKeys::Defaults().CatalogPassword;
    ASSERT_EQ(KeyCatalogue(db, password.constData(), int(password.size())), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  QByteArray CatalogueBytes() {
    QFile f(catalogue);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  QString exe;
  QString catalogue;
};
} // namespace

TEST_F(CatalogueStartCli, AnEmptyCatalogueFileIsMadeAnew) {
  ASSERT_TRUE(QFile(catalogue).open(QIODevice::WriteOnly));
  const CliResult r = Run({"office", "list"});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), QStringLiteral("کد\tنام\tکد ملی\tسردفتر\tتعداد دفاتر\tفولدر"));
  EXPECT_GT(QFile(catalogue).size(), 0);
}

TEST_F(CatalogueStartCli, ACatalogueWithoutItsTablesIsRefusedAndNeverBackedUp) {
  MakeCatalogue("CREATE TABLE BOOKLET_FIXITY (file_name TEXT)");
  const QByteArray before = CatalogueBytes();
  for (const QStringList &args : {QStringList{"office", "list"}, QStringList{"backup"}}) {
    const CliResult r = Run(args);
    EXPECT_EQ(r.code, 4) << args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("فایل اطلاعات برنامه ناقص است")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(catalogue)) << r.err.toStdString();
  }
  EXPECT_EQ(CatalogueBytes(), before);
  EXPECT_TRUE(QDir(dir.filePath("DB_BACKUPS")).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("LastBackup.Txt")));
}

// A catalogue lacking a column of one of its tables is refused at start like one lacking
// a table, naming the file, the table and the column, and neither changed nor backed up.
TEST_F(CatalogueStartCli, ACatalogueLackingAColumnIsRefusedAndNeverBackedUp) {
  QString script = QString::fromLatin1(kMainDbScript);
  ASSERT_TRUE(script.contains(QStringLiteral("  nin VARCHAR(10) NOT NULL,\n")));
  script.remove(QStringLiteral("  nin VARCHAR(10) NOT NULL,\n"));
  MakeCatalogue(script.toLatin1().constData());
  const QByteArray before = CatalogueBytes();
  const QString out = dir.filePath(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(out));
  for (const QStringList &args :
       {QStringList{"office", "list"}, QStringList{"backup"}, QStringList{"stats", "--office", "1"},
        QStringList{"export", "--office", "1", "--all-unexported", "--to", out, "--head-confirms"},
        QStringList{"office", "add", "--code", "123", "--nin", "0012345679", "--person",
                    QStringLiteral("علی رضایی"), "--folder", "/archive", "--books", "3", "--name",
                    QStringLiteral("یک")}}) {
    const CliResult r = Run(args);
    EXPECT_EQ(r.code, 4) << args.join(' ').toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("فایل اطلاعات برنامه ناقص است")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(catalogue)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("ستون nin در جدول NOTARY"))) << r.err.toStdString();
  }
  EXPECT_EQ(CatalogueBytes(), before);
  EXPECT_TRUE(QDir(dir.filePath("DB_BACKUPS")).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("LastBackup.Txt")));
}

TEST_F(CatalogueStartCli, AnErrorNoCommandHandlesEndsWithAMessageNotAnAbort) {
  // A whole catalogue whose last pages, the offices' rows, were damaged on the disk: it
  // opens, and the list then fails to read them.
  MakeCatalogue(kMainDbScript);
  QString rows = QStringLiteral("BEGIN;");
  for (int i = 0; i < 100; ++i)
    rows += QStringLiteral("INSERT INTO NOTARY VALUES ('%1', '0012345679', 'p', 3, '%2');")
                .arg(i, 5, 10, QLatin1Char('0'))
                .arg(QString(400, QLatin1Char('x')));
  rows += QStringLiteral("COMMIT;");
  MakeCatalogue(rows.toLatin1().constData());
  {
    QFile f(catalogue);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 40000);
    ASSERT_TRUE(f.seek(f.size() - 600));
    f.write(QByteArray(64, '\x5a'));
  }
  const CliResult r = Run({"office", "list"});
  EXPECT_EQ(r.code, 3) << r.err.toStdString();
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("خطای پیش بینی نشده ای رخ داد و برنامه متوقف شد:")))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("malformed"))) << "the engine's reason follows";
}

TEST_F(CatalogueStartCli, SettingsFilesThatAreNoPlainFilesAreLeftUnread) {
  // Every command reads both at its start; neither may keep it waiting or eat memory.
  // A config.ini that cannot be read counts as empty; a keys.ini that cannot be read
  // is refused by name, since without it nothing this installation made would open.
  const QString config = dir.filePath(QStringLiteral("config.ini"));
  ASSERT_EQ(mkfifo(QFile::encodeName(config).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("keys.ini"))));
  CliResult r = RunCli(exe, {"paths"}, 20000);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  r = RunCli(exe, {"office", "list"}, 20000);
  EXPECT_EQ(r.code, 4) << r.err.toStdString();
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("فایل کلیدهای برنامه (keys.ini) قابل خواندن نیست")))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(dir.filePath(QStringLiteral("keys.ini"))));
  EXPECT_FALSE(QFile::exists(catalogue)) << "refused before the catalogue is touched";
}

TEST_F(CatalogueStartCli, AnUnreadableKeysFileIsRefusedByNameNotBlamedOnTheCatalogue) {
  // The catalogue was made under a password of keys.ini, which has since become unreadable.
  const QString keys = dir.filePath(QStringLiteral("keys.ini"));
  {
    QFile f(keys);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[KEYS]\nCatalogPassword=installation_own@1\n");
  }
  CliResult r = Run({"office", "list"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  ASSERT_TRUE(QFile::remove(keys));
  ASSERT_TRUE(QDir().mkdir(keys)); // a folder in its place: no file can be read there
  const QByteArray before = CatalogueBytes();
  r = Run({"office", "list"});
  EXPECT_EQ(r.code, 4);
  EXPECT_TRUE(r.err.contains(QStringLiteral("keys.ini"))) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains(QStringLiteral("خطای ناشناخته"))) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains(QStringLiteral("not a database"))) << r.err.toStdString();
  EXPECT_EQ(CatalogueBytes(), before);
}

TEST_F(CatalogueStartCli, AReadOnlyCatalogueIsRefusedBeforeAnImportBegins) {
  ASSERT_EQ(Run({"office", "list"}).code, 0);
  ASSERT_TRUE(QFile(catalogue).setPermissions(QFile::ReadOwner | QFile::ReadUser));
  // The import would process every page before it meets the catalogue; it must not begin.
  const CliResult r = Run({"import", "--office", "123", "--book", "45", "--type", "N", "--folder",
                           dir.filePath(QStringLiteral("photos")), "--head-confirms"});
  EXPECT_EQ(r.code, 4);
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("فایل اطلاعات برنامه فقط خواندنی است")))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(catalogue));
  EXPECT_FALSE(r.err.contains(QStringLiteral("خطای ناشناخته")));
}
