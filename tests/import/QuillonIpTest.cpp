/*
 * Runs the real image processor as a separate process, both through TBatchProcessor and directly.
 * The batch tests write source images, start a batch, turn the event loop until the finished
 * handler has stored an outcome, and then compare the records and the files in the temporary
 * folder. The direct tests exchange files with the program: a ".bin" with records goes in, a
 * ".res" with records and an ".err" with failures come out, and the exit code tells how the run
 * ended. A page that cannot be processed must stay that page's failure and not end the whole run.
 */
#include "import/BatchProcessor.h"
#include "import/ExchangeFile.h"
#include "support/Sanitizers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestApplication.h"

#include <cstring>
#include <optional>
#include <sys/resource.h>

// These tests run the real image processor built beside the application.
namespace {

// A page with a light background and dark lines of "text", in colour or grey.
void WritePage(const QString &fileName, int width, int height, bool colour) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(colour ? QColor(235, 225, 200) : QColor(220, 220, 220));
  QPainter painter(&image);
  for (int y = height / 10; y < height * 9 / 10; y += 12)
    for (int x = width / 10; x < width * 9 / 10; x += 37)
      painter.fillRect(x, y, 25, 4, colour ? QColor(30, 40, 120) : QColor(40, 40, 40));
  // Painting must end before the image is converted or saved, because the painter works on this
  // very image.
  painter.end();
  if (!colour)
    image = image.convertToFormat(QImage::Format_Grayscale8);
  // A fatal failure leaves only this helper, and the calling test goes on.
  ASSERT_TRUE(image.save(fileName)) << fileName.toStdString();
}

TBookInfo Record(const QString &folder, const QString &fileName, int row) {
  TBookInfo record;
  record.save_path.setText(folder);
  record.file_name.setText(fileName);
  // The part after the last dot, so "scan3.jpeg" gives "jpeg".
  record.ext.setText(fileName.section('.', -1));
  record.book_number.setText("0012");
  record.book_type.setText("N");
  // The row is padded to three digits, so 1 becomes "001".
  record.page_number.setText(QStringLiteral("%1").arg(row, 3, 10, QLatin1Char('0')));
  record.import_date.setText("14030925");
  record.status = 1;
  return record;
}

class QuillonIpTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    // The blank and the Persian letters and digits test that such paths survive the way to the
    // other process and back.
    m_source = m_root.filePath(QStringLiteral("دفتر ۱۲"));
    // Only the source folder is created below. The tests find files in this one after a run, so
    // the batch has to create it.
    m_tempFolder = m_root.filePath(QStringLiteral("12345/0012N_temp"));
    ASSERT_TRUE(QDir().mkpath(m_source));
    WritePage(QDir(m_source).filePath("IMG_0001.jpg"), 600, 400, true);
    WritePage(QDir(m_source).filePath(QStringLiteral("صفحه ۲.png")), 400, 600, true);
    WritePage(QDir(m_source).filePath("scan3.jpeg"), 600, 400, false);
    QFile broken(QDir(m_source).filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A correct PNG signature of 8 bytes followed by filler: the file is taken for a PNG and fails
    // only when its content is decoded.
    broken.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, 'x'));
    broken.close();
    // The stored outcome is also the signal that Run waits for.
    m_batch.setFinishedHandler([this](const TBatchOutcome &outcome) { m_outcome = outcome; });
  }

  // Gives true once an outcome has arrived, whether the batch went well or not, so tests must
  // still look at ok. Run relies on m_outcome being empty at the start, because a value already
  // there would end the wait at once.
  bool Run(const TPageList &pages, int processors) {
    TBatchSettings settings;
    settings.appPath = QStringLiteral(QUILLON_BIN_DIR);
    settings.tempFolder = m_tempFolder;
    settings.ninAndCode = "001234567812345";
    settings.processorCount = processors;
    QString message;
    if (!m_batch.Start(pages, settings, &message)) {
      ADD_FAILURE() << message.toStdString();
      return false;
    }
    // The wait also drives the event loop that the batch needs. After a minute without an outcome
    // the batch is cancelled, so that it does not run on into the end of the test.
    if (!WaitFor([this] { return m_outcome.has_value(); }, 60000))
      m_batch.Cancel();
    return m_outcome.has_value();
  }

  QTemporaryDir m_root;
  QString m_source;
  QString m_tempFolder;
  TBatchProcessor m_batch;
  std::optional<TBatchOutcome> m_outcome;
};

} // namespace

TEST_F(QuillonIpTest, ProcessesEveryPageOfAnyTypeIntoJpeg) {
  const TPageList pages = {Record(m_source, "IMG_0001.jpg", 1),
                           Record(m_source, QStringLiteral("صفحه ۲.png"), 2),
                           Record(m_source, "scan3.jpeg", 3)};
  // Two processors share three pages, and the results must still come back in the order of the
  // list.
  ASSERT_TRUE(Run(pages, 2)) << "no result within a minute";
  ASSERT_TRUE(m_outcome->ok) << BatchFailureText(*m_outcome, pages).toStdString();
  const TPageList &done = m_outcome->pages;
  ASSERT_EQ(done.size(), 3u);

  for (size_t i = 0; i < done.size(); ++i) {
    // The result takes the source's file name, extension included, even for the PNG.
    const QString target = QDir(m_tempFolder).filePath(pages[i].file_name.text());
    QFile jpeg(target);
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly)) << target.toStdString();
    EXPECT_EQ(jpeg.read(2), QByteArray("\xFF\xD8", 2)) << "a JPEG whatever the source type";
    EXPECT_EQ(done[i].size_1, jpeg.size());
    // What the page work does not own comes back as it went in.
    EXPECT_EQ(done[i].file_name.text(), pages[i].file_name.text());
    EXPECT_EQ(done[i].save_path.text(), m_source);
    EXPECT_EQ(done[i].page_number.text(), pages[i].page_number.text());
    // Small test pages are below the minimum width, so every page is unsuitable.
    EXPECT_EQ(done[i].sizeIsOk, 0);
    EXPECT_EQ(done[i].status, 3);
    EXPECT_GE(done[i].l_avg, 0);
    // The drawn pages name no camera, which leaves only the comma that stands between maker and
    // model.
    EXPECT_EQ(done[i].CameraModel.text(), QStringLiteral(","));
  }
  EXPECT_EQ(done[0].width, 600);
  EXPECT_EQ(done[0].height, 400);
  EXPECT_EQ(done[0].color_depth, 2);
  EXPECT_EQ(done[0].colorIsOk, 1);
  // The portrait PNG is turned to landscape.
  EXPECT_EQ(done[1].width, 600);
  EXPECT_EQ(done[1].height, 400);
  // A depth of 2 is what the colour page gave above.
  EXPECT_NE(done[2].color_depth, 2);
  EXPECT_EQ(done[2].colorIsOk, 0);
}

TEST_F(QuillonIpTest, CorruptPageIsReportedAndTheOthersAreProcessed) {
  const TPageList pages = {Record(m_source, "IMG_0001.jpg", 1), Record(m_source, "broken.png", 2),
                           Record(m_source, "scan3.jpeg", 3)};
  // With one processor the broken page stands between two good ones in the same range, which shows
  // that work goes on after it.
  ASSERT_TRUE(Run(pages, 1)) << "no result within a minute";
  EXPECT_FALSE(m_outcome->ok);
  // One failed page is enough for the batch to deliver no records at all. The empty lostRanges
  // tells that the process itself did its work.
  EXPECT_TRUE(m_outcome->pages.empty());
  EXPECT_TRUE(m_outcome->lostRanges.empty());
  ASSERT_EQ(m_outcome->failedPages.size(), 1u);
  // The index counts from 0 in the whole list, so the second page is 1.
  EXPECT_EQ(m_outcome->failedPages[0].pageIndex, 1);
  EXPECT_EQ(m_outcome->failedPages[0].fileName, QStringLiteral("broken.png"));
  // The operator reads what is wrong in Persian, with libpng's words after it.
  const QString reason = m_outcome->failedPages[0].reason;
  EXPECT_TRUE(reason.startsWith(
      QStringLiteral("فایل تصویر «%1» آسیب دیده یا ناقص است. (")
          .arg(QDir::toNativeSeparators(QDir(m_source).filePath(QStringLiteral("broken.png"))))))
      << reason.toStdString();

  // What the image processor delivers for such a range: the batch removed its exchange
  // files when it ended, so the range is given to the processor once more by hand.
  WriteExchangeFile(RangeFileName(m_tempFolder, 1, ".bin", "again"), pages.data(), pages.size());
  const QStringList args = ImageProcessorArguments(QStringLiteral(QUILLON_BIN_DIR), 1, m_tempFolder,
                                                   "001234567812345", 0, "again");
  QProcess process;
  // The first entry is the program and the rest are its arguments.
  process.start(args.first(), args.mid(1));
  ASSERT_TRUE(process.waitForFinished(60000));
  const TPageList results = ReadExchangeFile(RangeFileName(m_tempFolder, 1, ".res", "again"));
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].width, 600);
  // The failed page's record must come back unchanged byte for byte, while the records before and
  // after it carry their new widths.
  EXPECT_EQ(std::memcmp(&results[1], &pages[1], sizeof(TBookInfo)), 0);
  EXPECT_EQ(results[2].width, 600);
  EXPECT_TRUE(QFile::exists(QDir(m_tempFolder).filePath("scan3.jpeg")));
  EXPECT_FALSE(QFile::exists(QDir(m_tempFolder).filePath("broken.png")));
}

TEST_F(QuillonIpTest, MissingSourceFolderFailsEachPageNotTheRun) {
  const TPageList pages = {Record(m_root.filePath("gone"), "IMG_0001.jpg", 1)};
  ASSERT_TRUE(Run(pages, 1));
  // The folder does not exist, yet the process runs to its end and reports the page.
  ASSERT_EQ(m_outcome->failedPages.size(), 1u);
  EXPECT_TRUE(m_outcome->lostRanges.empty());
}

TEST(QuillonIp, WrongArgumentsEndAtOnceWithoutResult) {
  QTemporaryDir folder;
  QProcess process;
  // This call and the next differ only in the last argument. The 7 is refused with words on the
  // error output, while the 0 gets as far as looking for the ".bin" and leaves one entry in the
  // ".err". Both end with code 2.
  process.start(QStringLiteral(QUILLON_BIN_DIR "/Quillon_IP"),
                {"01", folder.path(), "001234567812345", "7"});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_FALSE(process.readAllStandardError().isEmpty());
  EXPECT_FALSE(QFile::exists(RangeFileName(folder.path(), 1, ".res")));

  // Without its ".bin" the process says why beside the missing result.
  process.start(QStringLiteral(QUILLON_BIN_DIR "/Quillon_IP"),
                {"01", folder.path(), "001234567812345", "0"});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_FALSE(QFile::exists(RangeFileName(folder.path(), 1, ".res")));
  EXPECT_EQ(ReadFailureList(RangeFileName(folder.path(), 1, ".err")).size(), 1u);
}

TEST(QuillonIp, AllocationFailureIsAPageErrorNotACrash) {
  if (kUnderAddressSanitizer)
    GTEST_SKIP() << "a memory limit cannot be set under AddressSanitizer";
  // A JPEG declaring 9000 x 9000 pixels: within the page memory budget, but the
  // process may not have that much.
  QTemporaryDir folder;
  const QString source = folder.filePath(QStringLiteral("large.jpg"));
  WritePage(source, 64, 48, true);
  QFile file(source);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray jpeg = file.readAll();
  // FF C0 starts the frame header of a baseline JPEG. Two bytes of marker, two of length and one
  // of precision precede the height at +5 and the width at +7.
  const qsizetype sof = jpeg.indexOf("\xFF\xC0");
  ASSERT_GT(sof, 0);
  for (const qsizetype at : {sof + 5, sof + 7}) {
    // Both numbers are stored with the high byte first: 9000 is 35 * 256 + 40, so the bytes are 35
    // and 40.
    jpeg[at] = char(9000 >> 8);
    jpeg[at + 1] = char(9000 & 0xFF);
  }
  // The length has not changed, so writing from the start replaces the whole file.
  file.seek(0);
  file.write(jpeg);
  file.close();
  const TBookInfo record = Record(folder.path(), QStringLiteral("large.jpg"), 1);
  WriteExchangeFile(RangeFileName(folder.path(), 1, ".bin"), &record, 1);

  QProcess process;
  // The function runs in the child before the program starts, so the limit binds the image
  // processor and not the test.
  process.setChildProcessModifier([] {
    // The limit is 314,572,800 bytes. One copy of the page at 3 bytes a pixel takes 9000 * 9000 *
    // 3 = 243,000,000, so a second one does not fit.
    const rlimit limit{rlim_t(300) << 20, rlim_t(300) << 20};
    setrlimit(RLIMIT_DATA, &limit);
  });
  process.start(QStringLiteral(QUILLON_BIN_DIR "/Quillon_IP"),
                {"01", folder.path(), "001234567812345", "0"});
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << "the process must not abort";
  // Here 1 means that the run finished with a failed page, whereas the refused calls in the test
  // above end with 2. The result file is still written, with the one record in it.
  EXPECT_EQ(process.exitCode(), 1);
  EXPECT_EQ(ReadExchangeFile(RangeFileName(folder.path(), 1, ".res")).size(), 1u);
  const TPageFailureList failures = ReadFailureList(RangeFileName(folder.path(), 1, ".err"));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(failures[0].reason.contains(QStringLiteral("not enough memory")))
      << failures[0].reason.toStdString();
}
