/*
 * Covers two helpers for work on files: SHA-256 digests, for one file or for a list spread over
 * threads, and an undo list that rolls back steps when its scope ends. DigestFiles must return its
 * results in the order of the input, whichever thread finishes first, and DigestFile serves as the
 * reference for each entry. A file that cannot be read is reported through the read flag and keeps
 * its place in the list. TDiskUndoList runs its steps from the destructor, so the tests use inner
 * blocks and look at the outcome after them.
 */
#include "core/FileDigest.h"
#include "core/DiskUndoList.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {
QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}
} // namespace

TEST(FileDigest, KnownValuesAndSizes) {
  QTemporaryDir dir;
  struct Case {
    QByteArray bytes;
    const char *sha256;
  };
  // Values of FIPS 180-2 and of the empty message; the 3 MB file crosses the reading chunks.
  const Case cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {QByteArray(3 * 1024 * 1024 + 7, 'a'), nullptr},
  };
  for (const Case &c : cases) {
    // The same name is reused for each case. Opening with WriteOnly truncates, so nothing of the
    // previous content remains.
    const TFileDigest digest = DigestFile(Write(dir, "f", c.bytes));
    EXPECT_TRUE(digest.read);
    EXPECT_EQ(digest.size, c.bytes.size());
    if (c.sha256)
      EXPECT_EQ(digest.sha256, QString::fromLatin1(c.sha256));
    else
      EXPECT_EQ(digest.sha256.size(), 64);
  }
  EXPECT_FALSE(DigestFile(dir.filePath("missing")).read);
}

TEST(FileDigest, ManyFilesOnSeveralThreadsKeepTheirOrder) {
  QTemporaryDir dir;
  // A fixed seed gives the same sizes and bytes on each run, so a failure can be repeated.
  QRandomGenerator random(7);
  QStringList files;
  for (int i = 0; i < 40; ++i) {
    QByteArray bytes(static_cast<int>(random.bounded(1, 200000)), Qt::Uninitialized);
    for (char &b : bytes)
      b = static_cast<char>(random.bounded(256));
    files << Write(dir, QStringLiteral("p%1").arg(i), bytes);
  }
  // Placed in the middle, the unreadable file would shift all later results by one if it were
  // dropped instead of keeping slot 5.
  files.insert(5, dir.filePath("missing"));
  // Starting at -1 lets a first report of 0 files done pass the check. Equal counts may repeat,
  // but the count must not go back.
  int lastDone = -1;
  int calls = 0;
  const std::vector<TFileDigest> digests = DigestFiles(
      files,
      [&](int done, int total) {
        EXPECT_EQ(total, files.size());
        EXPECT_GE(done, lastDone);
        lastDone = done;
        ++calls;
      },
      {}, 3);
  ASSERT_EQ(digests.size(), static_cast<size_t>(files.size()));
  // The missing file counts as done too, so the last report is 41 of 41.
  EXPECT_EQ(lastDone, files.size());
  EXPECT_GT(calls, 0);
  for (int i = 0; i < files.size(); ++i) {
    const TFileDigest one = DigestFile(files[i]);
    EXPECT_EQ(digests[static_cast<size_t>(i)].read, one.read) << i;
    EXPECT_EQ(digests[static_cast<size_t>(i)].sha256, one.sha256) << i;
    EXPECT_EQ(digests[static_cast<size_t>(i)].size, one.size) << i;
  }
  EXPECT_FALSE(digests[5].read);
}

TEST(FileDigest, RunCancelledBeforeItsStartReadsNothing) {
  QTemporaryDir dir;
  QStringList files;
  for (int i = 0; i < 50; ++i)
    files << Write(dir, QStringLiteral("p%1").arg(i), QByteArray(1000, 'x'));
  // The third argument is asked whether to stop. It says yes from the start, so no entry may be
  // marked as read.
  const std::vector<TFileDigest> digests = DigestFiles(
      files, {}, [] { return true; }, 1);
  EXPECT_TRUE(
      std::none_of(digests.begin(), digests.end(), [](const TFileDigest &d) { return d.read; }));
}

TEST(DiskUndoList, UndoesInReverseUnlessDisarmed) {
  QStringList steps;
  {
    // The steps list is declared outside the block because the undo steps hold a reference to it
    // and run when undo is destroyed.
    TDiskUndoList undo;
    undo.Add([&] { steps << "first"; });
    undo.Add([] { throw std::runtime_error("a step that fails"); });
    undo.Add([&] { steps << "last"; });
  }
  EXPECT_EQ(steps, (QStringList{"last", "first"})) << "a failing step does not stop the others";

  steps.clear();
  {
    TDiskUndoList undo;
    undo.Add([&] { steps << "kept"; });
    // Called once the work has succeeded, so that leaving the block keeps its results.
    undo.Disarm();
  }
  EXPECT_TRUE(steps.isEmpty());

  try {
    TDiskUndoList undo;
    undo.Add([&] { steps << "unwound"; });
    // Unwinding destroys undo before the handler is entered, so an exception triggers the rollback
    // just as a normal exit does.
    throw std::runtime_error("early exit");
  } catch (const std::runtime_error &) {
  }
  EXPECT_EQ(steps, QStringList{"unwound"});
}
