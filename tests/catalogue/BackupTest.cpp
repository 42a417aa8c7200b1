#include "catalogue/CatalogueBackup.h"

#include "support/FileSizeLimit.h"
#include "support/RecordingSteps.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {
// Each case gets its own folder and a catalogue holding one office. The members are destroyed in
// reverse order, so the catalogue object goes before the temporary folder is removed.
class BackupTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The path is only composed here, not created; cases that plant files before the first backup
    // call mkpath themselves.
    backups = dir.filePath(QStringLiteral("DB_BACKUPS/"));
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    ASSERT_TRUE(dm.CreateNotary("00123", "0012345679", "Ali", "/a", 3, "One"));
  }
  // Sorted by name, which is also by age, since the name starts with year, month, day and time.
  // Leftover .part files do not match the pattern.
  QStringList BackupNames() const {
    return QDir(backups).entryList({QStringLiteral("*.ldat")}, QDir::Files, QDir::Name);
  }
  QTemporaryDir dir;
  QString backups;
  TdmNotary dm{TKeys::Defaults()};
  // 13 July 2022 is 22 Tir 1401 in the solar calendar, hence 14010422 and 140509 in the file name.
  const QDateTime moment{QDate(2022, 7, 13), QTime(14, 5, 9)};
};
} // namespace

TEST_F(BackupTest, NamesAndLastBackupLine) {
  EXPECT_EQ(CatalogueBackup::BackupFileName(moment),
            QStringLiteral("notary_db_14010422_140509.ldat"));
  EXPECT_EQ(CatalogueBackup::LastBackupLine(moment), QStringLiteral("14:05:09 1401/04/22"));
  CatalogueBackup backup(dm, dir.path(), backups);
  // No backup has been made yet, so there is no record to read and the placeholder comes back,
  // spaces included.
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
  // A fourth lets the oldest go: the second backup of a second is the newer.
  ASSERT_TRUE(backup.MakeBackup(moment).ok);
  EXPECT_EQ(BackupNames(),
            (QStringList{"notary_db_14010422_140509_02.ldat", "notary_db_14010422_140509_03.ldat",
                         "notary_db_14010422_140509_04.ldat"}));
}

TEST_F(BackupTest, PartOfABackupCutShortIsNeitherCountedNorKept) {
  // A backup killed while copying: its file never had a backup's name.
  QDir().mkpath(backups);
  const QStringList names = {".notary_db_14010105_100000.ldat.3fa9.part",
                             "notary_db_14010101_100000.ldat", "notary_db_14010102_100000.ldat"};
  for (const QString &n : names)
    ASSERT_TRUE(QFile(QDir(backups).filePath(n)).open(QIODevice::WriteOnly));
  CatalogueBackup backup(dm, dir.path(), backups);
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
  // The flag latches: once the record has been seen during any step, toldEarly stays true to the
  // end.
  steps.onStep = [&](const QString &) { toldEarly = toldEarly || QFile::exists(lastBackup); };
  backup.UseDurableSteps(steps);
  ASSERT_TRUE(backup.MakeBackup(moment).ok);
  EXPECT_FALSE(toldEarly);
  EXPECT_TRUE(QFile::exists(lastBackup));
  // The order matters: the data is flushed under the temporary name, then renamed, then the folder
  // is synced so that the rename itself survives a power cut.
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
  // An unreadable file gives empty bytes, which the comparison with the expected line below turns
  // into a failure.
  const auto lastBackup = [&] {
    QFile f(dir.filePath(QStringLiteral("LastBackup.Txt")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray before = lastBackup();
  ASSERT_EQ(before, QByteArray("14:05:09 1401/04/22\r\n"));
  // The catalogue must be larger than the limit used below, or the copy would fit and nothing
  // would fail.
  ASSERT_GT(QFileInfo(dm.fileName()).size(), 4096);

  CatalogueBackup::Result failed;
  {
    const FileSizeLimit limit(4096);
    // One day later means another file name, 14010423, so the check for a missing file cannot be
    // confused by the good copy made before.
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

// Pruning comes with a backup, and takes only this program's backups: the two newest
// before the new one stay beside it, and a user's files in the folder are never counted.
TEST_F(BackupTest, PruningKeepsTheTwoNewestOfItsOwnBesideTheNewOne) {
  QDir().mkpath(backups);
  const QStringList own = {"notary_db_14010101_100000.ldat", "notary_db_14010102_100000.ldat",
                           "notary_db_14010103_100000.ldat", "notary_db_14010104_100000.ldat"};
  // Sorting after every backup by name, or looking like one in another case.
  const QStringList users = {"NOTARY_DB_14010103_100000.ldat", "my_copy.ldat",
                             "notary_db_keep.ldat", "notary_db_14010101_100000.ldat.old",
                             "notary_db_14010101_1000.ldat"};
  for (const QString &n : own + users)
    ASSERT_TRUE(QFile(QDir(backups).filePath(n)).open(QIODevice::WriteOnly));
  CatalogueBackup backup(dm, dir.path(), backups);
  ASSERT_TRUE(backup.MakeBackup(moment).ok);
  QStringList expected =
      users + QStringList{"notary_db_14010103_100000.ldat", "notary_db_14010104_100000.ldat",
                          "notary_db_14010422_140509.ldat"};
  expected.sort();
  EXPECT_EQ(QDir(backups).entryList(QDir::Files, QDir::Name), expected);

  // A failed backup lets nothing go.
  const FileSizeLimit full(4096);
  ASSERT_FALSE(backup.MakeBackup(moment.addDays(1)).ok);
  EXPECT_EQ(QDir(backups).entryList(QDir::Files, QDir::Name), expected);
}

// With the clock set back, each new backup's name is older than those made before:
// those are kept, and so are the two written last before each new one.
TEST_F(BackupTest, AClockSetBackKeepsTheBackupsWrittenBeforeIt) {
  QDir().mkpath(backups);
  const QStringList ahead = {"notary_db_14050101_100000.ldat", "notary_db_14050102_100000.ldat",
                             "notary_db_14050103_100000.ldat"};
  for (const QString &n : ahead)
    ASSERT_TRUE(QFile(QDir(backups).filePath(n)).open(QIODevice::WriteOnly));
  CatalogueBackup backup(dm, dir.path(), backups);
  QStringList written;
  for (int i = 0; i < 4; ++i) {
    const CatalogueBackup::Result r = backup.MakeBackup(moment.addSecs(60 * i));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    written << QFileInfo(r.fileName).fileName();
    const QStringList names = BackupNames();
    for (const QString &n : ahead)
      EXPECT_TRUE(names.contains(n)) << i << " " << n.toStdString();
    // The new one and the two before it.
    for (qsizetype k = std::max<qsizetype>(0, written.size() - 3); k < written.size(); ++k)
      EXPECT_TRUE(names.contains(written[k])) << i << " " << written[k].toStdString();
    EXPECT_EQ(names.size(), ahead.size() + std::min<qsizetype>(written.size(), 3)) << i;
  }
}

// A backup whose name carries no moment is placed by the time of its file.
TEST_F(BackupTest, ANameWithoutAMomentIsPlacedByItsFileTime) {
  QDir().mkpath(backups);
  const QStringList names = {"notary_db_14019999_999999.ldat", "notary_db_14010301_100000.ldat",
                             "notary_db_14010302_100000.ldat"};
  for (const QString &n : names) {
    QFile f(QDir(backups).filePath(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written in 2021, before the others, whatever its name says.
    if (n == names[0]) {
      ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2021, 1, 1), QTime(8, 0)),
                                QFileDevice::FileModificationTime));
    }
  }
  CatalogueBackup backup(dm, dir.path(), backups);
  ASSERT_TRUE(backup.MakeBackup(moment).ok);
  EXPECT_EQ(BackupNames(),
            (QStringList{"notary_db_14010301_100000.ldat", "notary_db_14010302_100000.ldat",
                         "notary_db_14010422_140509.ldat"}));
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
