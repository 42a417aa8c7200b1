#include "import/ImageProcessorRange.h"

#include "core/QuillonError.h"
#include "import/ExchangeFile.h"
#include "import/PageLooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include <sys/stat.h>

TEST(ParseImageProcessorArgs, Arguments) {
  QTemporaryDir dir;
  TImageProcessorArgs parsed;
  QString error;
  ASSERT_TRUE(ParseImageProcessorArgs({"07", dir.path(), "001234567812345", "2"}, parsed, &error));
  EXPECT_EQ(parsed.rangeNumber, 7);
  EXPECT_EQ(parsed.tempFolder, dir.path());
  EXPECT_EQ(parsed.ninAndCode, QStringLiteral("001234567812345"));
  EXPECT_EQ(parsed.textPosition, 2);
  EXPECT_TRUE(parsed.runToken.isEmpty());
  ASSERT_TRUE(
      ParseImageProcessorArgs({"07", dir.path(), "001234567812345", "2", "k3x9"}, parsed, &error));
  EXPECT_EQ(parsed.runToken, QStringLiteral("k3x9"));

  const QStringList refused[] = {
      {"01", dir.path(), "001234567812345", "0", "../x"},
      {"01", dir.path(), "001234567812345", "0", ""},
      {"01", dir.path(), "001234567812345", "0", "a", "b"},
      {"01", dir.path(), "001234567812345"},
      {"x1", dir.path(), "001234567812345", "0"},
      {"00", dir.path(), "001234567812345", "0"},
      {"01", dir.filePath("missing"), "001234567812345", "0"},
      {"01", dir.path(), "001234567812345", "3"},
      {"01", dir.path(), "0012345678123", "0"},
      {"01", dir.path(), "00123456789900124", "0"},
      {"01", dir.path(), "0012345678", "0"},
  };
  for (const QStringList &args : refused) {
    EXPECT_FALSE(ParseImageProcessorArgs(args, parsed, &error)) << args.join(' ').toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST(ProcessRange, FailingPagesDoNotStopTheRange) {
  QTemporaryDir dir;
  TPageList pages(4);
  const char *names[] = {"صفحه ۱.jpg", "bad.png", "c.tif", "odd.bmp"};
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].save_path.setText("/source/دفتر");
    pages[i].file_name.setText(QString::fromUtf8(names[i]));
    pages[i].status = 1;
  }
  WriteExchangeFile(RangeFileName(dir.path(), 3, ".bin"), pages.data(), pages.size());

  QStringList seen;
  const TPageWork work = [&](TBookInfo &record, const QString &source, const QString &target,
                             const QByteArray &) {
    seen << source + " -> " + target;
    // Set before the throws below, so a failing page has already been altered. The byte comparison
    // with the input then shows that ProcessRange puts the old record back.
    record.width = 6000;
    if (record.file_name.text() == "bad.png")
      throw QuillonError("not a PNG file");
    // A standard exception must be recorded like a QuillonError and must not end the loop.
    if (record.file_name.text() == "odd.bmp")
      throw std::runtime_error("unsupported bitmap");
    record.status = 2;
  };
  TImageProcessorArgs args{3, dir.path(), "001234567812345", 0, QString()};
  EXPECT_EQ(ProcessRange(args, work), ipSomePagesFailed);

  ASSERT_EQ(seen.size(), 4);
  EXPECT_EQ(seen[0], "/source/دفتر/صفحه ۱.jpg -> " + dir.filePath("صفحه ۱.jpg"));
  const TPageList results = ReadExchangeFile(RangeFileName(dir.path(), 3, ".res"));
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].status, 2);
  EXPECT_EQ(results[2].status, 2);
  // A failed page comes back as it went in.
  EXPECT_EQ(std::memcmp(&results[1], &pages[1], sizeof(TBookInfo)), 0);
  EXPECT_EQ(std::memcmp(&results[3], &pages[3], sizeof(TBookInfo)), 0);

  const TPageFailureList failures = ReadFailureList(RangeFileName(dir.path(), 3, ".err"));
  ASSERT_EQ(failures.size(), 2u);
  // Positions count from zero within the range, so the second and fourth pages are 1 and 3.
  EXPECT_EQ(failures[0].position, 1);
  EXPECT_EQ(failures[0].reason, QStringLiteral("not a PNG file"));
  EXPECT_EQ(failures[1].position, 3);
  EXPECT_EQ(failures[1].fileName, QStringLiteral("odd.bmp"));
}

TEST(ProcessRange, EmptyRangeAndMissingInput) {
  QTemporaryDir dir;
  const TPageWork never = [](TBookInfo &, const QString &, const QString &, const QByteArray &) {
    ADD_FAILURE();
  };
  WriteExchangeFile(RangeFileName(dir.path(), 6, ".bin"), nullptr, 0);
  // A failure list from an earlier run must not stay beside the new result.
  WriteFailureList(RangeFileName(dir.path(), 6, ".err"), {{0, "x.jpg", "old"}});
  EXPECT_EQ(ProcessRange({6, dir.path(), "", 0, QString()}, never), ipAllProcessed);
  EXPECT_TRUE(ReadExchangeFile(RangeFileName(dir.path(), 6, ".res")).empty());
  EXPECT_FALSE(QFile::exists(RangeFileName(dir.path(), 6, ".err")));

  // Range 2 has no ".bin" file. Unlike the empty range above, which gets a ".res" with no records,
  // it gets no ".res" at all, only one failure at position -1 that names the unreadable file.
  EXPECT_EQ(ProcessRange({2, dir.path(), "", 0, QString()}, never), ipNoResult);
  EXPECT_FALSE(QFile::exists(RangeFileName(dir.path(), 2, ".res")));
  const TPageFailureList failures = ReadFailureList(RangeFileName(dir.path(), 2, ".err"));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].position, -1);
  EXPECT_TRUE(failures[0].reason.contains("02.bin"));
}

// A record's file name names the processed page in the temporary folder; one that is
// absolute or climbs out of it fails that page, and nothing is written outside.
TEST(ProcessRange, NamesThatLeadOutOfTheFolderFailTheirPage) {
  QTemporaryDir dir;
  const QString temp = dir.filePath("0045N_temp");
  ASSERT_TRUE(QDir().mkpath(temp));
  const QString victim = dir.filePath("victim.jpg");
  const QStringList names = {victim, "../victim.jpg", "..", "a/b.jpg", "..\\victim.jpg",
                             "",     "ok.jpg"};
  TPageList pages(static_cast<size_t>(names.size()));
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].save_path.setText(dir.filePath("source"));
    pages[i].file_name.setText(names[int(i)]);
  }
  WriteExchangeFile(RangeFileName(temp, 1, ".bin"), pages.data(), pages.size());
  QStringList targets;
  const TPageWork work = [&](TBookInfo &, const QString &, const QString &target,
                             const QByteArray &) { targets << target; };
  EXPECT_EQ(ProcessRange({1, temp, "001234567812345", 0, QString()}, work), ipSomePagesFailed);
  EXPECT_EQ(targets, QStringList{QDir(temp).filePath("ok.jpg")});
  const TPageFailureList failures = ReadFailureList(RangeFileName(temp, 1, ".err"));
  ASSERT_EQ(failures.size(), 6u);
  for (size_t i = 0; i < failures.size(); ++i) {
    EXPECT_EQ(failures[i].position, int32_t(i));
    EXPECT_EQ(failures[i].reason, OutsideFolderReason(names[int(i)]));
  }
  EXPECT_FALSE(QFileInfo::exists(victim));
}

// A ".bin" that is a FIFO or a device is refused at once: no wait for a writer, no
// reading without end.
TEST(ProcessRange, ABinThatIsNotARegularFileIsRefusedAtOnce) {
  QTemporaryDir dir;
  const TPageWork never = [](TBookInfo &, const QString &, const QString &, const QByteArray &) {
    ADD_FAILURE();
  };
  ASSERT_EQ(mkfifo(QFile::encodeName(RangeFileName(dir.path(), 1, ".bin")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", RangeFileName(dir.path(), 2, ".bin")));
  // Larger than any exchange file: refused by its size before it is read.
  {
    QFile big(RangeFileName(dir.path(), 3, ".bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(200) << 20));
  }
  for (int range : {1, 2, 3}) {
    EXPECT_EQ(ProcessRange({range, dir.path(), "", 0, QString()}, never), ipNoResult) << range;
    EXPECT_FALSE(QFile::exists(RangeFileName(dir.path(), range, ".res")));
    const TPageFailureList failures = ReadFailureList(RangeFileName(dir.path(), range, ".err"));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].position, -1);
  }
  // A failure list the application would wait on or read without end says so instead.
  ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("x.err")).constData(), 0600), 0);
  const TPageFailureList fifo = ReadFailureList(dir.filePath("x.err"));
  ASSERT_EQ(fifo.size(), 1u);
  EXPECT_EQ(fifo[0].position, -1);
}

// The application reads the processors' work files only when they are regular files.
TEST(ProcessRange, AFingerprintThatIsAFifoIsNoFingerprint) {
  QTemporaryDir dir;
  const QString page = dir.filePath("001230045N001.jpg");
  ASSERT_EQ(mkfifo(QFile::encodeName(FingerprintFileName(page)).constData(), 0600), 0);
  EXPECT_TRUE(ReadPageFingerprint(page).isEmpty());
}
