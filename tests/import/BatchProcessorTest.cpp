#include "import/BatchProcessor.h"

#include "FakeImageProcessor.h"

#include "core/DataFolder.h"
#include "core/FileHelper.h"
#include "import/ImageProcessorRange.h"
#include "support/RecordingSteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestApplication.h"

#include <csignal>
#include <cstdlib>
#include <optional>

namespace {

// Keeps the last progress and the outcome in optionals, so "not reported yet" can be told from any
// reported value. m_batch is declared after the folders and is therefore destroyed before they are
// removed.
class BatchProcessorTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_TRUE(InstallFakeImageProcessor(m_app.path()));
    m_batch.setProgressHandler([this](int done, int total) { m_progress = {done, total}; });
    m_batch.setFinishedHandler([this](const TBatchOutcome &outcome) { m_outcome = outcome; });
  }
  void TearDown() override {
    for (const char *name : {"FAKE_IP_01", "FAKE_IP_02", "FAKE_IP_03"})
      unsetenv(name);
  }

  // With createProcessed an empty file is made for each name, which is enough for the batch to
  // regard the page as processed. Pass false when the processor has to write the pages or when
  // they must be missing.
  TPageList Pages(const QStringList &names, bool createProcessed) {
    TPageList pages(static_cast<size_t>(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
      pages[static_cast<size_t>(i)].file_name.setText(names[i]);
      if (createProcessed) {
        QFile page(m_temp.filePath(names[i]));
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
      }
    }
    return pages;
  }

  TBatchSettings Settings(int processors) {
    TBatchSettings settings;
    settings.appPath = m_app.path() + "/";
    settings.tempFolder = m_temp.path();
    settings.ninAndCode = "001234567812345";
    settings.textPosition = 2;
    settings.processorCount = processors;
    return settings;
  }

  // True means only that an outcome arrived within ten seconds, not that the batch succeeded, so
  // callers still check m_outcome->ok. A test that runs twice must reset m_outcome in between, or
  // the second wait ends at once on the old outcome.
  bool Run(const TPageList &pages, int processors) {
    QString message;
    if (!m_batch.Start(pages, Settings(processors), &message)) {
      ADD_FAILURE() << message.toStdString();
      return false;
    }
    return WaitFor([&] { return m_outcome.has_value(); }, 10000);
  }

  // The exchange files of any run still in the temporary folder.
  QStringList ExchangeFiles() const {
    // Hidden files are included so that a temporary file starting with a dot isn't missed. The
    // fake's own .args and .log files are left out on purpose, as they stay behind after a run.
    return QDir(m_temp.path())
        .entryList({"*.bin", "*.res", "*.err", "*.tmp"}, QDir::Files | QDir::Hidden, QDir::Name);
  }

  QTemporaryDir m_app;
  QTemporaryDir m_temp;
  TBatchProcessor m_batch;
  std::optional<std::pair<int, int>> m_progress;
  std::optional<TBatchOutcome> m_outcome;
};

} // namespace

TEST(SplitPageList, Ranges) {
  struct Case {
    int32_t pages, processors;
    std::vector<TWorkBuket> expected;
  };
  // The range size is pages / processors with halves rounded to the even number, and the last
  // range takes what remains: 10 / 4 = 2.5 gives 2, 2, 2 and 4 pages. With no more pages than
  // processors there is a single range. An empty range ends one before its start, as {9, 8} does.
  const Case cases[] = {
      {10, 4, {{0, 1}, {2, 3}, {4, 5}, {6, 9}}},
      {14, 4, {{0, 3}, {4, 7}, {8, 11}, {12, 13}}},
      {9, 6, {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 8}, {9, 8}}},
      {4, 4, {{0, 3}}},
      {3, 8, {{0, 2}}},
      {0, 2, {{0, -1}}},
      {5, 2, {{0, 1}, {2, 4}}}, // 2.5 rounds to 2
      {7, 2, {{0, 3}, {4, 6}}}, // 3.5 rounds to 4
  };
  for (const Case &c : cases)
    EXPECT_EQ(SplitPageList(c.pages, c.processors), c.expected) << c.pages << "/" << c.processors;
  // The process count is kept between 1 and 99, which fits the two-digit range number used in file
  // names and arguments.
  EXPECT_EQ(BatchProcessCount(128), 99);
  EXPECT_EQ(BatchProcessCount(0), 1);
}

TEST(ImageProcessorCommandLine, FourArguments) {
  // Both paths are quoted because they may contain spaces, and the folder loses its trailing
  // slash. Splitting the line again must give back the same five words.
  const QString line = ImageProcessorCommandLine("/opt/quillon app/", 3, "/data/دفتر/0012N_temp/",
                                                 "001234567812345", 1);
  EXPECT_EQ(line, QStringLiteral("\"/opt/quillon app/Quillon_IP\" 03 \"/data/دفتر/0012N_temp\" "
                                 "001234567812345 1"));
  EXPECT_EQ(SplitCommandLine(line), (QStringList{"/opt/quillon app/Quillon_IP", "03",
                                                 "/data/دفتر/0012N_temp", "001234567812345", "1"}));
}

TEST(ImageProcessorArguments, FoldersPassUnchanged) {
  // The folder contains spaces and quote characters. As a list element it needs no quoting and
  // must arrive exactly as it is, apart from the trailing slash.
  const QString folder = QStringLiteral("/data/بایگانی \"اصلی\" ۲/00123/0012N_temp");
  EXPECT_EQ(
      ImageProcessorArguments("/opt/quillon app/", 3, folder + "/", "001234567812345", 1, "r1"),
      (QStringList{"/opt/quillon app/Quillon_IP", "03", folder, "001234567812345", "1", "r1"}));
  // Without a run token the list is the program and four arguments; the token is added only when
  // given.
  EXPECT_EQ(ImageProcessorArguments("/opt", 12, folder, "001234567812345", 0).size(), 5);
}

// An installed application keeps the image processor off PATH, in the library
// folder of the tree it lies in; a copy beside the executable always wins.
TEST(ImageProcessorPath, BesideElseInTheInstalledTree) {
  const TInstallLayout layout = TInstallLayout::Configured();
  QTemporaryDir root;
  // mid(1) drops the leading slash of the prefix, so that /usr, for example, would become usr and
  // lie inside the temporary root.
  const QString prefix = root.filePath(layout.prefix.mid(1));
  const QString bin = prefix + "/" + layout.binDir;
  const QString installed = prefix + "/" + layout.privateBinDir + "/Quillon_IP";
  ASSERT_TRUE(QDir().mkpath(bin));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).path()));

  EXPECT_EQ(ImageProcessorPath(bin), bin + "/Quillon_IP") << "none anywhere: the one beside";
  // The order is essential: the installed copy is created first and found alone, then the one
  // beside the executable is added and must win while the installed one still exists.
  for (const QString &file : {installed, bin + "/Quillon_IP"}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(ImageProcessorPath(bin), file);
  }
  EXPECT_EQ(ImageProcessorPath(root.path()), root.filePath("Quillon_IP")) << "not installed";
}

TEST_F(BatchProcessorTest, PagesOfAnyImageTypeCompleteDespiteExtraFiles) {
  const TPageList pages = Pages({"a.png", "b.tif", "c.jpeg", "d.JPG", "صفحه.bmp"}, true);
  // This file is in the folder but not in the page list. If it were counted, progress would not
  // end at 5 of 5.
  QFile extra(m_temp.filePath("left-over.jpg"));
  ASSERT_TRUE(extra.open(QIODevice::WriteOnly));

  ASSERT_TRUE(Run(pages, 2));
  ASSERT_TRUE(m_outcome->ok) << BatchFailureText(*m_outcome, pages).toStdString();
  ASSERT_EQ(m_outcome->pages.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i)
    EXPECT_EQ(m_outcome->pages[i].file_name.text(), pages[i].file_name.text());
  EXPECT_EQ(m_progress, std::make_pair(5, 5));
  EXPECT_EQ(m_batch.state(), TBatchProcessor::State::Finished);
  EXPECT_TRUE(m_batch.runningProcesses().empty());

  QFile args(RangeFileName(m_temp.path(), 2, ".args"));
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  // The fake records its arguments without the program name: range number, folder, ID with office
  // code, text position and run token.
  EXPECT_EQ(args.readAll().trimmed(),
            (QStringLiteral("02 ") + m_temp.path() + " 001234567812345 2 " + m_batch.runToken())
                .toUtf8());
  EXPECT_TRUE(IsRunToken(m_batch.runToken()));
}

TEST_F(BatchProcessorTest, EmptyLastRangeNeedsItsResult) {
  QStringList names;
  for (int i = 0; i < 9; ++i)
    names << QStringLiteral("p%1.jpg").arg(i);
  // Nine pages for six processors give a range size of 2, so the fifth range holds only page 8 and
  // the sixth is {9, 8}, with no pages at all.
  ASSERT_TRUE(Run(Pages(names, true), 6));
  EXPECT_TRUE(m_outcome->ok);
  EXPECT_EQ(m_batch.ranges().size(), 6u);
  // The sixth process got its empty range; the batch ended only once its result was taken.
  EXPECT_TRUE(QFile::exists(RangeFileName(m_temp.path(), 6, ".args")));
}

TEST_F(BatchProcessorTest, ResultArrivesWhenTheProcessEndsNotAtTheTick) {
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(Run(Pages({"a.jpg"}, true), 1));
  // A batch that noticed results only at the periodic check would need at least one full interval,
  // so finishing in under half of it shows that the end of the process triggers the check.
  EXPECT_LT(timer.elapsed(), TBatchProcessor::CheckIntervalMs / 2);
}

TEST_F(BatchProcessorTest, FailedPagesAreReportedAndTheListIsNotDelivered) {
  setenv("FAKE_IP_01", "fail1", 1);
  const TPageList pages = Pages({"a.jpg", "broken.png", "c.jpg", "d.jpg"}, true);
  ASSERT_TRUE(Run(pages, 2));
  EXPECT_FALSE(m_outcome->ok);
  // Even though the second range succeeds, no pages are handed out: one failed page withholds the
  // whole list.
  EXPECT_TRUE(m_outcome->pages.empty());
  ASSERT_EQ(m_outcome->failedPages.size(), 1u);
  EXPECT_EQ(m_outcome->failedPages[0].pageIndex, 1);
  EXPECT_EQ(m_outcome->failedPages[0].fileName, QStringLiteral("broken.png"));
  EXPECT_EQ(BatchFailureText(*m_outcome, pages), QStringLiteral("broken.png: PNG file is corrupt"));
}

TEST_F(BatchProcessorTest, ProcessEndingWithoutResultIsReported) {
  setenv("FAKE_IP_02", "die", 1);
  const TPageList pages = Pages({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}, true);
  ASSERT_TRUE(Run(pages, 3));
  EXPECT_FALSE(m_outcome->ok);
  ASSERT_EQ(m_outcome->lostRanges.size(), 1u);
  EXPECT_EQ(m_outcome->lostRanges[0].rangeNumber, 2);
  // Six pages in three ranges put indexes 2 and 3 in the second one. The message counts from 1, so
  // it speaks of pages 3 to 4.
  EXPECT_EQ(m_outcome->lostRanges[0].range, (TWorkBuket{2, 3}));
  const QString text = BatchFailureText(*m_outcome, pages);
  EXPECT_TRUE(text.startsWith(QStringLiteral("بخش 02 (تصاویر 3 تا 4: c.jpg تا d.jpg): ")));
  EXPECT_TRUE(text.contains(QStringLiteral("کد خروج 3")));
}

TEST_F(BatchProcessorTest, MissingProcessedPageFailsTheBatch) {
  TPageList pages = Pages({"a.jpg"}, true);
  // Only a.jpg exists on disk. The process ends normally, yet the batch must fail because the
  // second page has no file.
  pages.push_back(Pages({"never-written.png"}, false)[0]);
  ASSERT_TRUE(Run(pages, 1));
  EXPECT_FALSE(m_outcome->ok);
  ASSERT_EQ(m_outcome->failedPages.size(), 1u);
  EXPECT_EQ(m_outcome->failedPages[0].pageIndex, 1);
}

TEST_F(BatchProcessorTest, ResultLeftFromAnEarlierRunIsNotTaken) {
  setenv("FAKE_IP_01", "sleep", 1);
  const TPageList pages = Pages({"a.jpg", "b.jpg"}, true);
  WriteExchangeFile(RangeFileName(m_temp.path(), 1, ".res"), pages.data(), pages.size());
  QString message;
  ASSERT_TRUE(m_batch.Start(pages, Settings(1), &message));
  // Checks at once instead of waiting for the timer. The sleeping process delivers nothing, so the
  // only result that could be taken here is the planted one.
  m_batch.CheckNow();
  EXPECT_EQ(m_batch.state(), TBatchProcessor::State::Running);
  EXPECT_FALSE(m_outcome.has_value());
  EXPECT_FALSE(QFile::exists(RangeFileName(m_temp.path(), 1, ".res")));

  // Nor one that a process of an earlier run writes while this run is going on.
  WriteExchangeFile(RangeFileName(m_temp.path(), 1, ".res", "earlier"), pages.data(), pages.size());
  m_batch.CheckNow();
  EXPECT_EQ(m_batch.state(), TBatchProcessor::State::Running);
  EXPECT_FALSE(m_outcome.has_value());
}

TEST_F(BatchProcessorTest, CancelStopsTheProcessesAndIgnoresLateResults) {
  setenv("FAKE_IP_01", "sleep", 1);
  setenv("FAKE_IP_02", "sleep", 1);
  const TPageList pages = Pages({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, true);
  QString message;
  ASSERT_TRUE(m_batch.Start(pages, Settings(2), &message));
  // Waits for the second process to record its arguments, so that Cancel() meets processes that
  // are really at work. The process IDs are copied next, while the batch still lists them.
  ASSERT_TRUE(
      WaitFor([&] { return QFile::exists(RangeFileName(m_temp.path(), 2, ".args")); }, 5000));
  const std::vector<OsUtils::ProcessId> pids = m_batch.runningProcesses();
  ASSERT_EQ(pids.size(), 2u);

  QElapsedTimer timer;
  timer.start();
  m_batch.Cancel();
  EXPECT_LT(timer.elapsed(), 3000);
  EXPECT_EQ(m_batch.state(), TBatchProcessor::State::Cancelled);
  // Signal 0 sends nothing and only tests whether the process exists. An ended child that nobody
  // has waited for still counts as existing, so this also requires Cancel() to have collected its
  // children.
  for (const OsUtils::ProcessId pid : pids)
    EXPECT_NE(kill(pid_t(pid), 0), 0) << "process " << pid << " still exists";

  // These names carry the right token, so only the cancelled state can keep the results out. Range
  // 1 gets the records from index 0, range 2 those from index 2.
  for (int k = 1; k <= 2; ++k)
    WriteExchangeFile(RangeFileName(m_temp.path(), k, ".res", m_batch.runToken()),
                      pages.data() + 2 * (k - 1), 2);
  m_batch.CheckNow();
  WaitFor([] { return false; }, 300);
  EXPECT_FALSE(m_outcome.has_value());
}

// The temporary folder becomes the book's archive folder, so however the batch ends it
// leaves the processed pages and nothing of its exchange with the processes.
TEST_F(BatchProcessorTest, NoExchangeFileOutlivesTheBatch) {
  const TPageList pages = Pages({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, true);
  // Planted under a foreign token, to show that leftovers of other runs are cleared away too and
  // not just the files of this one.
  WriteExchangeFile(RangeFileName(m_temp.path(), 1, ".res", "earlier"), pages.data(), 1);
  ASSERT_TRUE(Run(pages, 2));
  EXPECT_TRUE(m_outcome->ok);
  EXPECT_EQ(ExchangeFiles(), QStringList());
  EXPECT_TRUE(QFile::exists(m_temp.filePath("d.jpg")));

  m_outcome.reset();
  setenv("FAKE_IP_01", "fail1", 1);
  ASSERT_TRUE(Run(pages, 2));
  EXPECT_FALSE(m_outcome->ok);
  EXPECT_EQ(ExchangeFiles(), QStringList());

  m_outcome.reset();
  // Only the first process sleeps. The second delivers its result, so Cancel() has to remove a
  // finished result file along with the files of a range still in progress.
  setenv("FAKE_IP_01", "sleep", 1);
  QString message;
  ASSERT_TRUE(m_batch.Start(pages, Settings(2), &message));
  // Read after Start(), because the name must contain the token of the run now in progress.
  const QString delivered = RangeFileName(m_temp.path(), 2, ".res", m_batch.runToken());
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(delivered); }, 5000))
      << "the second range delivers, the first sleeps";
  m_batch.Cancel();
  EXPECT_EQ(ExchangeFiles(), QStringList());
  EXPECT_EQ(QDir(m_temp.path()).entryList({"*.jpg"}, QDir::Files).size(), 4);
}

TEST_F(BatchProcessorTest, ProcessThatCannotStart) {
  QTemporaryDir noProcessor;
  TBatchSettings settings = Settings(2);
  settings.appPath = noProcessor.path();
  QString message;
  EXPECT_FALSE(m_batch.Start(Pages({"a.jpg", "b.jpg", "c.jpg"}, false), settings, &message));
  EXPECT_EQ(message, QStringLiteral("امکان اجرای پردازش تصویر وجود ندارد!"));
  EXPECT_EQ(m_batch.state(), TBatchProcessor::State::StartFailed);
  EXPECT_TRUE(QFile::exists(RangeFileName(m_temp.path(), 1, ".bin", m_batch.runToken())));
  // Three pages and two processors make two ranges, but the second has no input file: the batch
  // gives up at the first process that fails to start, before preparing the next.
  EXPECT_FALSE(QFile::exists(RangeFileName(m_temp.path(), 2, ".bin", m_batch.runToken())));
}

TEST_F(BatchProcessorTest, AnArchiveThatCannotTakeTheTemporaryFolderIsRefusedWithItsReason) {
  // A file where the office's folder should be: no folder can be made under it, not by root.
  QFile inTheWay(m_temp.filePath("00123"));
  ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
  inTheWay.close();
  TBatchSettings settings = Settings(1);
  settings.tempFolder = m_temp.filePath("00123/0045N_temp");
  QString message;
  EXPECT_FALSE(m_batch.Start(Pages({"a.jpg"}, false), settings, &message));
  EXPECT_TRUE(message.startsWith(QStringLiteral("امکان اجرای پردازش تصویر وجود ندارد!\nفولدر موقت "
                                                "دفتر در فولدر بایگانی ساخته نشد")))
      << message.toStdString();
  EXPECT_TRUE(message.contains(settings.tempFolder));
  // Nothing but the folder's name is in Latin letters.
  EXPECT_FALSE(
      QString(message).remove(settings.tempFolder).contains(QRegularExpression("[A-Za-z]")))
      << message.toStdString();
}

// Every processed page is counted while the processor is still at work, well before the
// completion check's interval: the processor waits for the count of each page before writing
// the next one and logs whether it was seen in time.
TEST_F(BatchProcessorTest, ProgressCountsEachPageAsItIsWritten) {
  const QStringList names = {"a.jpg", "b.png", "c.tif"};
  setenv("FAKE_IP_01", "onebyone", 1);
  setenv("FAKE_IP_PAGES", names.join(' ').toUtf8().constData(), 1);
  std::vector<int> counts;
  m_batch.setProgressHandler([&](int done, int total) {
    EXPECT_EQ(total, 3);
    EXPECT_FALSE(m_outcome.has_value()) << "progress after the result";
    // The same count may be reported more than once, so repeats are dropped and only the steps are
    // kept.
    if (counts.empty() || counts.back() != done)
      counts.push_back(done);
    // Acknowledges all pages up to the count, not just the newest, so the processor wouldn't be
    // left waiting for an earlier page if one report covered two.
    for (int i = 0; i < done; ++i)
      QFile(m_temp.filePath("seen-" + names[i])).open(QIODevice::WriteOnly);
  });
  ASSERT_TRUE(Run(Pages(names, false), 1));
  // TearDown() clears only the numbered variables, so this one is removed here.
  unsetenv("FAKE_IP_PAGES");
  EXPECT_TRUE(m_outcome->ok) << BatchFailureText(*m_outcome, Pages(names, false)).toStdString();
  // The first page may be there before the first count.
  if (!counts.empty() && counts.front() == 0)
    counts.erase(counts.begin());
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
  QFile log(m_temp.filePath("01.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(log.readAll(), QByteArray("acked a.jpg\nacked b.png\nacked c.tif\n"));
}

TEST(ProcessedPageCount, CountsOnlyThePagesOfTheBookOnce) {
  QTemporaryDir folder;
  TPageList pages(3);
  const char *names[] = {"a.jpg", "b.png", "c.tif"};
  for (size_t i = 0; i < pages.size(); ++i)
    pages[i].file_name.setText(names[i]);
  TProcessedPageCount count(folder.path(), pages);
  EXPECT_EQ(count.Count(), 0);
  // None of these matches a page name exactly: an exchange file, an unfinished b.png and a picture
  // of no page in the list. The count must stay at 0 for them.
  for (const char *other : {"01.bin", "b.png.part", "left-over.jpg"})
    QFile(folder.filePath(other)).open(QIODevice::WriteOnly);
  QFile(folder.filePath("b.png")).open(QIODevice::WriteOnly);
  EXPECT_EQ(count.Count(), 1);
  QFile::remove(folder.filePath("b.png"));
  QFile(folder.filePath("a.jpg")).open(QIODevice::WriteOnly);
  // b.png has been deleted but still counts, since a page once seen is remembered. The total is
  // therefore 2 although only a.jpg is present, and the count never falls when files disappear.
  EXPECT_EQ(count.Count(), 2);
  EXPECT_EQ(count.total(), 3);
  EXPECT_EQ(ProcessedPagesText(2, 3), QStringLiteral("2 از 3"));
}

// The first import of an office makes its folder in the archive, and the book's in it:
// each is synced into the folder holding it before any page is written there.
TEST_F(BatchProcessorTest, NewFoldersOnTheWayToTheBookAreSyncedIntoTheirHolders) {
  TRecordingSteps steps(m_temp.path());
  m_batch.UseDurableSteps(steps);
  TBatchSettings settings = Settings(1);
  settings.tempFolder = m_temp.filePath(QStringLiteral("archive/00123/0045N_temp"));
  QString message;
  TPageList pages(1);
  pages[0].file_name.setText(QStringLiteral("p1.jpg"));
  ASSERT_TRUE(m_batch.Start(pages, settings, &message)) << message.toStdString();
  EXPECT_EQ(steps.notes,
            (QStringList{"sync-folder .", "sync-folder archive", "sync-folder archive/00123"}));
  m_batch.Cancel();
}
