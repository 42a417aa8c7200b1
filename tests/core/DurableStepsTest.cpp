#include "core/OsUtils.h"

#include "support/RecordingSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void Write(const QString &path, const QByteArray &data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// The marker text keeps a file that cannot be opened apart from one that is empty.
QByteArray Read(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

TEST(DurableSteps, PutInPlaceSyncsTheFileRenamesThenSyncsTheFolder) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  ASSERT_TRUE(d.mkdir("sub"));
  Write(d.filePath("sub/new.part"), "new");
  // Notes give paths relative to this folder, which itself appears as ".".
  TRecordingSteps steps(dir.path());
  QString error;
  ASSERT_TRUE(steps.PutInPlace(d.filePath("sub/new.part"), d.filePath("sub/new.zip"), &error))
      << error.toStdString();
  // The content is flushed before the rename, otherwise a crash could leave the final name on
  // incomplete data. The folder is flushed last because the rename is a change to its entries.
  EXPECT_EQ(steps.notes, (QStringList{"sync sub/new.part", "rename sub/new.part -> sub/new.zip",
                                      "sync-folder sub"}));
  EXPECT_EQ(Read(d.filePath("sub/new.zip")), "new");
  EXPECT_FALSE(QFile::exists(d.filePath("sub/new.part")));

  // A folder comes into place the same way, its own entries flushed first.
  ASSERT_TRUE(d.mkdir("book_temp"));
  Write(d.filePath("book_temp/page.jpg"), "page");
  steps.notes.clear();
  ASSERT_TRUE(steps.PutInPlace(d.filePath("book_temp"), d.filePath("book"), &error));
  EXPECT_EQ(steps.notes,
            (QStringList{"sync book_temp", "rename book_temp -> book", "sync-folder ."}));
  EXPECT_EQ(Read(d.filePath("book/page.jpg")), "page");
}

TEST(DurableSteps, NeverReplacesUnlessTold) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  Write(d.filePath("a.part"), "new");
  Write(d.filePath("a.zip"), "old");
  const OsUtils::TDurableSteps steps;
  QString error;
  EXPECT_FALSE(steps.PutInPlace(d.filePath("a.part"), d.filePath("a.zip"), &error));
  EXPECT_TRUE(error.contains("a.zip")) << error.toStdString();
  EXPECT_EQ(Read(d.filePath("a.zip")), "old");
  // A refusal must leave both sides intact, so the caller still has the new data and can try
  // again.
  EXPECT_EQ(Read(d.filePath("a.part")), "new");

  // Nor a folder over another one, even an empty one.
  ASSERT_TRUE(d.mkdir("t"));
  ASSERT_TRUE(d.mkdir("f"));
  // A plain POSIX rename would silently replace an empty folder, so this refusal needs more than
  // the system call's default behaviour.
  EXPECT_FALSE(steps.PutInPlace(d.filePath("t"), d.filePath("f"), &error));
  EXPECT_TRUE(QFileInfo::exists(d.filePath("t")));

  ASSERT_TRUE(steps.PutInPlace(d.filePath("a.part"), d.filePath("a.zip"), &error,
                               OsUtils::TDurableSteps::Existing::Replace));
  EXPECT_EQ(Read(d.filePath("a.zip")), "new");
  EXPECT_FALSE(QFile::exists(d.filePath("a.part")));
}

TEST(DurableSteps, StopsAtTheFirstStepThatFails) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  TRecordingSteps steps(dir.path());
  QString error;
  // Nothing to sync: nothing is renamed.
  EXPECT_FALSE(steps.PutInPlace(d.filePath("absent.part"), d.filePath("absent.zip"), &error));
  // A single note shows that the run ended at the failed sync, with no rename or folder sync
  // attempted.
  EXPECT_EQ(steps.notes, QStringList{"sync absent.part"});
  EXPECT_TRUE(error.contains("absent.part")) << error.toStdString();
}

// Run again under `taskset` by the test below, with the count it must find.
TEST(AllowedProcessors, CountsTheProcessorsOfTheAffinityMask) {
  const QByteArray expected = qgetenv("QUILLON_EXPECTED_PROCESSORS");
  const int count = OsUtils::AllowedProcessorCount();
  EXPECT_GE(count, 1);
  if (!expected.isEmpty()) {
    EXPECT_EQ(count, expected.toInt());
  }
}

TEST(AllowedProcessors, FollowTheMaskASchedulerGives) {
  const QString taskset = QStandardPaths::findExecutable(QStringLiteral("taskset"));
  if (taskset.isEmpty())
    GTEST_SKIP() << "taskset is not installed";
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QUILLON_EXPECTED_PROCESSORS"), QStringLiteral("1"));
  child.setProcessEnvironment(environment);
  child.start(
      taskset,
      {QStringLiteral("-c"), QStringLiteral("0"),
       QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
       QStringLiteral("--gtest_filter=AllowedProcessors.CountsTheProcessorsOfTheAffinityMask")});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}

// Each folder made on the way lasts: the folder holding it is synced once it is there.
TEST(DurableSteps, MakeFoldersSyncsTheHolderOfEachNewFolder) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  ASSERT_TRUE(d.mkdir("archive"));
  TRecordingSteps steps(dir.path());
  QString error;
  ASSERT_TRUE(steps.MakeFolders(d.filePath("archive/00123/0045N_temp"), &error))
      << error.toStdString();
  EXPECT_EQ(steps.notes, (QStringList{"sync-folder archive", "sync-folder archive/00123"}));
  EXPECT_TRUE(QFileInfo(d.filePath("archive/00123/0045N_temp")).isDir());

  steps.notes.clear();
  ASSERT_TRUE(steps.MakeFolders(d.filePath("new/00124/0001N_temp"), &error));
  EXPECT_EQ(steps.notes,
            (QStringList{"sync-folder .", "sync-folder new", "sync-folder new/00124"}));
  steps.notes.clear();
  ASSERT_TRUE(steps.MakeFolders(d.filePath("new/00124/0001N_temp"), &error));
  EXPECT_TRUE(steps.notes.isEmpty()) << "nothing made, nothing to sync";

  // A file in the way: the reason names it.
  Write(d.filePath("plain"), "x");
  EXPECT_FALSE(steps.MakeFolders(d.filePath("plain/00125"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("plain"))) << error.toStdString();
}
