/*
 * Writes page records and failure lists to a temporary folder, reads them back and compares, which
 * pins down both file formats. Records are stored as a count followed by fixed-size blocks,
 * failures as lines of text. A missing file is an error for ReadExchangeFile but an empty list for
 * ReadFailureList.
 */
#include "import/ExchangeFile.h"

#include "core/QuillonError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

TEST(ExchangeFile, RecordsRoundTripWithPersianNames) {
  QTemporaryDir dir;
  TPageList pages(3);
  pages[0].save_path.setText(QStringLiteral("/home/دفترخانه/دفتر ۱۲"));
  pages[0].file_name.setText(QStringLiteral("صفحه ۱.jpg"));
  pages[1].file_name.setText(QStringLiteral("IMG_0002.PNG"));
  pages[1].dpi = 145.14;
  pages[1].b10 = -1;
  pages[2].file_name.setText(QStringLiteral("تصویر-سوم.tiff"));
  pages[2].size_0 = -123456789;
  pages[2].lightStatus = 2;

  const QString bin = RangeFileName(dir.path(), 1, QStringLiteral(".bin"));
  EXPECT_TRUE(bin.endsWith(QStringLiteral("/01.bin")));
  WriteExchangeFile(bin, pages.data(), pages.size());

  QFile raw(bin);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  const QByteArray bytes = raw.readAll();
  // Four bytes of count, then 1280 for each record, give 3844 bytes here. The count is stored low
  // byte first, so 3 becomes 03 00 00 00.
  ASSERT_EQ(bytes.size(), 4 + 3 * 1280);
  EXPECT_EQ(bytes.left(4), QByteArray("\x03\x00\x00\x00", 4));

  const TPageList back = ReadExchangeFile(bin);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(std::memcmp(back.data(), pages.data(), 3 * sizeof(TBookInfo)), 0);
  EXPECT_EQ(back[0].save_path.text(), QStringLiteral("/home/دفترخانه/دفتر ۱۲"));
  EXPECT_EQ(back[2].file_name.text(), QStringLiteral("تصویر-سوم.tiff"));

  const QString empty = RangeFileName(dir.path(), 12, QStringLiteral(".res"));
  WriteExchangeFile(empty, nullptr, 0);
  EXPECT_TRUE(ReadExchangeFile(empty).empty());
  EXPECT_EQ(QFile(empty).size(), 4);
}

TEST(ExchangeFile, IncompleteFilesAreRefused) {
  QTemporaryDir dir;
  // The QFile closes as the lambda returns, so the bytes are on disk before ReadExchangeFile opens
  // the path. Each call replaces the previous content.
  const auto write = [&](const QByteArray &data) {
    QFile file(dir.filePath("x.res"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return file.fileName();
  };
  EXPECT_THROW(ReadExchangeFile(dir.filePath("missing.res")), QuillonError);
  EXPECT_THROW(ReadExchangeFile(write(QByteArray())), QuillonError);
  // The count promises two records but one block follows: 1284 bytes instead of 2564. The same
  // block is accepted below with a count of 1.
  EXPECT_THROW(ReadExchangeFile(write(QByteArray("\x02\x00\x00\x00", 4) + QByteArray(1280, 0))),
               QuillonError);
  EXPECT_THROW(ReadExchangeFile(write(QByteArray("\xFF\xFF\xFF\xFF", 4))), QuillonError);
  EXPECT_EQ(ReadExchangeFile(write(QByteArray("\x01\x00\x00\x00", 4) + QByteArray(1280, 0))).size(),
            1u);
}

TEST(ExchangeFile, FailureListRoundTrip) {
  QTemporaryDir dir;
  const QString name = RangeFileName(dir.path(), 3, QStringLiteral(".err"));
  EXPECT_TRUE(ReadFailureList(name).empty());
  // Tabs part the fields and a newline ends an entry, so those inside a reason come back as
  // spaces. Position -1 without a file name stands for the range as a whole.
  WriteFailureList(name, {{0, QStringLiteral("صفحه ۱.png"), QStringLiteral("bad\tPNG\nsignature")},
                          {-1, QString(), QStringLiteral("cannot read 03.bin")}});
  const TPageFailureList back = ReadFailureList(name);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].position, 0);
  EXPECT_EQ(back[0].fileName, QStringLiteral("صفحه ۱.png"));
  EXPECT_EQ(back[0].reason, QStringLiteral("bad PNG signature"));
  EXPECT_EQ(back[1].position, -1);
  EXPECT_EQ(back[1].reason, QStringLiteral("cannot read 03.bin"));
}
