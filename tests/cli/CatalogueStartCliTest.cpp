#include "CliRun.h"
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

TEST_F(CatalogueStartCli, AnErrorNoCommandHandlesEndsWithAMessageNotAnAbort) {
  // Every table is there, but the offices lack a column the list reads.
  MakeCatalogue("CREATE TABLE NOTARY (code TEXT); CREATE TABLE BOOKLET (notary_code TEXT);"
                "CREATE TABLE BOOKLET_MISSED_ROWS (notary_code TEXT);"
                "CREATE TABLE BOOKLET_PAGE (notary_code TEXT)");
  const CliResult r = Run({"office", "list"});
  EXPECT_EQ(r.code, 3);
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("خطای پیش بینی نشده ای رخ داد و برنامه متوقف شد:")))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("nin"))) << "the engine's reason follows";
}

TEST_F(CatalogueStartCli, SettingsFilesThatAreNoPlainFilesAreLeftUnread) {
  // Every command reads both at its start; neither may keep it waiting or eat memory.
  const QString config = dir.filePath(QStringLiteral("config.ini"));
  ASSERT_EQ(mkfifo(QFile::encodeName(config).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("keys.ini"))));
  for (const QStringList &args : {QStringList{"paths"}, QStringList{"office", "list"}}) {
    const CliResult r = RunCli(exe, args, 20000);
    EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << r.err.toStdString();
  }
}
