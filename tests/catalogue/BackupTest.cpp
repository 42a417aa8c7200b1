#include "catalogue/CatalogueBackup.h"

#include "support/FileSizeLimit.h"
#include "support/RecordingSteps.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
class BackupTest : public ::testing::Test {
protected:
  void SetUp() override {
    backups = dir.filePath(QStringLiteral("DB_BACKUPS/"));
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    ASSERT_TRUE(dm.CreateNotary("00123", "0012345679", "Ali", "/a", 3, "One"));
  }
  QStringList BackupNames() const {
    return QDir(backups).entryList({QStringLiteral("*.ldat")}, QDir::Files, QDir::Name);
  }
  QTemporaryDir dir;
  QString backups;
  TdmNotary dm{TKeys::Defaults()};
  const QDateTime moment{QDate(2022, 7, 13), QTime(14, 5, 9)};
};
} // namespace

TEST_F(BackupTest, NamesAndLastBackupLine) {
  EXPECT_EQ(CatalogueBackup::BackupFileName(moment),
            QStringLiteral("notary_db_14010422_140509.ldat"));
  EXPECT_EQ(CatalogueBackup::LastBackupLine(moment), QStringLiteral("14:05:09 1401/04/22"));
  CatalogueBackup backup(dm, dir.path(), backups);
  EXPECT_EQ(backup.GetLastBackupDate(), QStringLiteral(" نا معلوم "));
}

TEST_F(BackupTest, CopyIsACatalogueAndNothingIsOverwritten) {
  CatalogueBackup backup(dm, dir.path(), backups);
  const CatalogueBackup::Result first = backup.MakeBackup(moment);
  ASSERT_TRUE(first.ok) << first.error.toStdString();
  EXPECT_TRUE(dm.IsOpen()) << "the catalogue is open again";
  EXPECT_EQ(dm.ListNotaries().size(), 1);

  QFile last(dir.filePath(QStringLiteral("LastBackup.Txt")));
  ASSERT_TRUE(last.open(QIODevice::ReadOnly));
  EXPECT_EQ(last.readAll(), QByteArray("14:05:09 1401/04/22\r\n"));
  last.close();

  TdmNotary copy{TKeys::Defaults()};
  ASSERT_TRUE(copy.OpenDatabase(first.fileName));
  EXPECT_EQ(copy.ListNotaries().size(), 1);
  copy.CloseDatabase();

  // A second and a third backup within the same second get names of their own, which
  // sort after the first, and leave the first alone.
  const QByteArray before = [&] {
    QFile f(first.fileName);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  ASSERT_TRUE(dm.CreateNotary("00200", "0000000000", "Reza", "/b", 1, "Two"));
  const CatalogueBackup::Result second = backup.MakeBackup(moment);
  ASSERT_TRUE(second.ok) << second.error.toStdString();
  EXPECT_EQ(QFileInfo(second.fileName).fileName(),
            QStringLiteral("notary_db_14010422_140509_02.ldat"));
  ASSERT_TRUE(backup.MakeBackup(moment).ok);
  EXPECT_EQ(BackupNames(),
            (QStringList{"notary_db_14010422_140509.ldat", "notary_db_14010422_140509_02.ldat",
                         "notary_db_14010422_140509_03.ldat"}));
  QFile f(first.fileName);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  EXPECT_TRUE(copy.OpenDatabase(second.fileName));
  EXPECT_EQ(copy.ListNotaries().size(), 2);
  EXPECT_TRUE(dm.IsOpen());
  // Pruning keeps the newest: the last two of the same second.
  backup.PruneBackups();
  EXPECT_EQ(BackupNames(), (QStringList{"notary_db_14010422_140509_02.ldat",
                                        "notary_db_14010422_140509_03.ldat"}));
}

TEST_F(BackupTest, PartOfABackupCutShortIsNeitherCountedNorKept) {
  // A backup killed while copying: its file never had a backup's name.
  QDir().mkpath(backups);
  const QStringList names = {".notary_db_14010105_100000.ldat.3fa9.part",
                             "notary_db_14010101_100000.ldat", "notary_db_14010102_100000.ldat"};
  for (const QString &n : names)
    ASSERT_TRUE(QFile(QDir(backups).filePath(n)).open(QIODevice::WriteOnly));
  CatalogueBackup backup(dm, dir.path(), backups);
  backup.PruneBackups();
  EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden, QDir::Name), names)
      << "two backups stay, whatever lies beside them";
  ASSERT_TRUE(backup.MakeBackup(moment).ok);
  EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{"notary_db_14010101_100000.ldat", "notary_db_14010102_100000.ldat",
                         "notary_db_14010422_140509.ldat"}));
}

TEST_F(BackupTest, TheCopyIsOnTheDiskBeforeLastBackupTellsOfIt) {
  CatalogueBackup backup(dm, dir.path(), backups);
  TRecordingSteps steps(dir.path());
  const QString lastBackup = dir.filePath(QStringLiteral("LastBackup.Txt"));
  bool toldEarly = false;
  steps.onStep = [&](const QString &) { toldEarly = toldEarly || QFile::exists(lastBackup); };
  backup.UseDurableSteps(steps);
  ASSERT_TRUE(backup.MakeBackup(moment).ok);
  EXPECT_FALSE(toldEarly);
  EXPECT_TRUE(QFile::exists(lastBackup));
  ASSERT_EQ(steps.notes.size(), 3);
  EXPECT_TRUE(steps.notes[0].startsWith("sync DB_BACKUPS/.notary_db_14010422_140509.ldat."))
      << steps.notes[0].toStdString();
  EXPECT_TRUE(steps.notes[1].endsWith(".part -> DB_BACKUPS/notary_db_14010422_140509.ldat"));
  EXPECT_EQ(steps.notes[2], "sync-folder DB_BACKUPS");
  EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden),
            QStringList{"notary_db_14010422_140509.ldat"});
}

// A copy the backup folder cannot take is no backup: "LastBackup.Txt" keeps
// telling of the last good one, and the reason is the system's own.
TEST_F(BackupTest, FailedCopyIsNotRecordedAndNamesItsCause) {
  CatalogueBackup backup(dm, dir.path(), backups);
  ASSERT_TRUE(backup.MakeBackup(moment).ok);
  const auto lastBackup = [&] {
    QFile f(dir.filePath(QStringLiteral("LastBackup.Txt")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray before = lastBackup();
  ASSERT_EQ(before, QByteArray("14:05:09 1401/04/22\r\n"));
  ASSERT_GT(QFileInfo(dm.fileName()).size(), 4096);

  CatalogueBackup::Result failed;
  {
    const FileSizeLimit limit(4096);
    failed = backup.MakeBackup(moment.addDays(1));
  }
  EXPECT_FALSE(failed.ok);
  EXPECT_TRUE(failed.error.contains(QStringLiteral("File too large")))
      << failed.error.toStdString();
  EXPECT_FALSE(QFile::exists(failed.fileName)) << "no half copy is left";
  EXPECT_EQ(lastBackup(), before);
  EXPECT_EQ(backup.GetLastBackupDate(), QStringLiteral("14:05:09 1401/04/22"));
  EXPECT_TRUE(dm.IsOpen());
}

TEST_F(BackupTest, PruningKeepsTheTwoNewest) {
  QDir().mkpath(backups);
  const QStringList names = {"notary_db_14010101_100000.ldat", "notary_db_14010102_100000.ldat",
                             "NOTARY_DB_14010103_100000.ldat", "notary_db_14010104_100000.ldat"};
  for (const QString &n : names) {
    QFile f(QDir(backups).filePath(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  CatalogueBackup backup(dm, dir.path(), backups);
  backup.PruneBackups();
  EXPECT_EQ(BackupNames(),
            (QStringList{"NOTARY_DB_14010103_100000.ldat", "notary_db_14010104_100000.ldat"}));
  backup.PruneBackups();
  EXPECT_EQ(BackupNames().size(), 2) << "two copies stay as they are";
  ASSERT_TRUE(backup.MakeBackup(moment).ok);
  EXPECT_EQ(BackupNames().size(), 3);
}

// Whatever the umask, the catalogue and every backup of it are their user's alone.
TEST(PrivateFiles, TheCatalogueItsBackupsAndLastBackupAreTheOwnersAlone) {
  const mode_t oldMask = ::umask(022);
  QTemporaryDir dir;
  TdmNotary dm{TKeys::Defaults()};
  const QString catalogue = dir.filePath(QStringLiteral("notary_db.ldat"));
  ASSERT_TRUE(dm.OpenDatabase(catalogue)) << dm.lastError().toStdString();
  ASSERT_TRUE(dm.CreateNotary("00123", "0012345679", "Ali", "/a", 3, "One"));
  const QString backups = dir.filePath(QStringLiteral("DB_BACKUPS/"));
  CatalogueBackup backup(dm, dir.path(), backups);
  const CatalogueBackup::Result made = backup.MakeBackup();
  ASSERT_TRUE(made.ok) << made.error.toStdString();
  const auto mode = [](const QString &path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode(catalogue), 0600u);
  EXPECT_EQ(mode(backups), 0700u);
  EXPECT_EQ(mode(made.fileName), 0600u);
  EXPECT_EQ(mode(dir.filePath(QStringLiteral("LastBackup.Txt"))), 0600u);
  ::umask(oldMask);
}
