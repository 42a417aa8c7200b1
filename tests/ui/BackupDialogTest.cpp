#include "UiTestSupport.h"
#include "catalogue/TdmNotary.h"
#include "core/AppPaths.h"
#include "core/KavoGlobal.h"
#include "support/Controls.h"
#include "support/FileSizeLimit.h"
#include "support/TestCatalogue.h"
#include "ui/PathText.h"
#include "ui/TfrmBackupOptions.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class BackupDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    paths = TAppPaths::For(dir.path());
    ASSERT_TRUE(OpenTestCatalogue(dm, paths.MAIN_DB_FN));
    frm = std::make_unique<TfrmBackupOptions>(dm, paths);
  }
  // Counts the files on disk, so a backup is judged by its result and not by backupDone alone. A
  // folder that does not exist yet counts as 0.
  int Backups() const {
    return static_cast<int>(
        QDir(paths.DB_BACKUP_PATH).entryList({QStringLiteral("*.ldat")}, QDir::Files).size());
  }
  QTemporaryDir dir;
  TAppPaths paths;
  TdmNotary dm{TKeys::Defaults()};
  std::unique_ptr<TfrmBackupOptions> frm;
};

TEST_F(BackupDialogTest, ManualBackupTellsAndCloses) {
  ScriptedPrompts prompts;
  frm->AutoBackup = false;
  WhenModal<TfrmBackupOptions>([](TfrmBackupOptions *f) {
    EXPECT_EQ(Control<QLabel>(f, "pnlLastBackup")->text(),
              QStringLiteral(" آخرین تاریخ تهیه پشتیبان:  نا معلوم "));
    EXPECT_TRUE(Control<QPushButton>(f, "btnDoBackup")->isVisible());
    PromptScript::AnswerInfo();
    Control<QPushButton>(f, "btnDoBackup")->click();
  });
  frm->exec();
  EXPECT_TRUE(frm->backupDone);
  ASSERT_EQ(Backups(), 1);
  // The message names the new file.
  const QString copy = QDir(paths.DB_BACKUP_PATH)
                           .absoluteFilePath(QDir(paths.DB_BACKUP_PATH)
                                                 .entryList({QStringLiteral("*.ldat")}, QDir::Files)
                                                 .first());
  EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("فایل پشتیبان تهیه شد.\r") +
                                      LeftToRightText(QDir::toNativeSeparators(copy))});
  EXPECT_TRUE(dm.IsOpen());
}

// Opening the dialog and leaving it lets no backup go; only a new backup prunes.
TEST_F(BackupDialogTest, OpeningAndCancellingLeavesEveryBackup) {
  ScriptedPrompts prompts;
  QDir().mkpath(paths.DB_BACKUP_PATH);
  for (const char *name : {"notary_db_14010101_100000.ldat", "notary_db_14010102_100000.ldat",
                           "notary_db_14010103_100000.ldat", "notary_db_14010104_100000.ldat"})
    ASSERT_TRUE(
        QFile(QDir(paths.DB_BACKUP_PATH).filePath(QLatin1String(name))).open(QIODevice::WriteOnly));
  frm->AutoBackup = false;
  WhenModal<TfrmBackupOptions>(
      [](TfrmBackupOptions *f) { Control<QPushButton>(f, "btnCancel")->click(); });
  frm->exec();
  EXPECT_FALSE(frm->backupDone);
  EXPECT_EQ(Backups(), 4);
}

// A copy may go to another folder or drive as well; nothing there is pruned.
TEST_F(BackupDialogTest, ACopyCanGoToAnotherFolder) {
  ScriptedPrompts prompts;
  QTemporaryDir other;
  QFile mine(other.filePath("notary_db_14000101_000000.ldat"));
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.close();
  for (const char *name : {"notary_db_14000102_000000.ldat", "notary_db_14000103_000000.ldat"})
    QFile(other.filePath(name)).open(QIODevice::WriteOnly);
  frm->AutoBackup = false;
  WhenModal<TfrmBackupOptions>([&](TfrmBackupOptions *f) {
    EXPECT_TRUE(Control<QPushButton>(f, "btnBackupElsewhere")->isVisible());
    PromptScript::AnswerFolder({}); // cancelled: nothing is made
    Control<QPushButton>(f, "btnBackupElsewhere")->click();
    EXPECT_TRUE(f->isVisible());
    PromptScript::AnswerFolder(other.path());
    PromptScript::AnswerInfo();
    Control<QPushButton>(f, "btnBackupElsewhere")->click();
  });
  frm->exec();
  EXPECT_TRUE(frm->backupDone);
  EXPECT_EQ(Backups(), 0) << "not in DB_BACKUPS";
  EXPECT_EQ(QDir(other.path()).entryList({QStringLiteral("*.ldat")}, QDir::Files).size(), 4)
      << "the copy beside the three that were there";
  EXPECT_TRUE(ShownTexts().last().startsWith(QStringLiteral("فایل پشتیبان تهیه شد.\r")));
  EXPECT_TRUE(ShownTexts().last().contains(QDir(other.path()).dirName()))
      << "named with its folder";
  EXPECT_TRUE(dm.IsOpen());

  frm->AutoBackup = true;
  WhenModal<TfrmBackupOptions>([](TfrmBackupOptions *f) {
    EXPECT_FALSE(Control<QPushButton>(f, "btnBackupElsewhere")->isVisible());
  });
  frm->exec();
}

TEST_F(BackupDialogTest, AutomaticBackupClosesByItselfAndAFailureStaysOpen) {
  ScriptedPrompts prompts;
  const QDateTime moment(QDate(2022, 7, 13), QTime(14, 5, 9));
  frm->Now = [moment] { return moment; };
  frm->AutoBackup = true;
  frm->exec(); // closes by itself about a second after it opens
  EXPECT_TRUE(frm->backupDone);
  EXPECT_TRUE(ShownTexts().isEmpty());

  // A copy the disk cannot take (as full as a file of one page): the failure is
  // reported, and the dialog stays.
  PromptScript::AnswerInfo();
  WhenModal<TfrmBackupOptions>([](TfrmBackupOptions *f) {
    // The queued answer is used up once the failure message has been shown, so the dialog is
    // examined only after that.
    EXPECT_TRUE(QTest::qWaitFor([] { return PromptScript::Pending() == 0; }, 5000));
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(Control<QPushButton>(f, "btnDoBackup")->isEnabled());
    f->close();
  });
  {
    // The block ends the limit's life right after exec(), so the checks below run without it.
    const FileSizeLimit full(4096);
    frm->exec();
  }
  EXPECT_FALSE(frm->backupDone);
  ASSERT_EQ(ShownTexts().size(), 1);
  EXPECT_TRUE(
      ShownTexts()[0].startsWith(QStringLiteral("در تهیه پشتیبان خطای زیر به وجود آمد:\r")));
  // Still the one copy of the first run: the failed run leaves no *.ldat file behind.
  EXPECT_EQ(Backups(), 1);
}
