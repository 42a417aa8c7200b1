#include "imaging/HiddenTextStamp.h"
#include "imaging/CodecError.h"
#include "imaging/ExifBlock.h"
#include "imaging/ImageFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestImages.h"

namespace {

const QByteArray kStamp = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCD";
const QByteArray kOther = "FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210FEDCBA98765432";

// The pixels of a JPEG held in memory.
TRgbImage Pixels(const QTemporaryDir &dir, const QByteArray &jpeg) {
  const QString file = dir.filePath(QStringLiteral("page.jpg"));
  WriteFile(file, jpeg);
  return LoadImageFile(file);
}

} // namespace

TEST(HiddenTextStamp, AStampOfTheSameLengthIsWrittenInPlace) {
  const TRgbImage page = PageImage(96, 64, 7);
  const QByteArray jpeg = JpegBytes(page, 80, TExifBlock().App1Payload(kStamp, 96, 64));
  ASSERT_EQ(StampOfJpeg(jpeg), kStamp);
  const QByteArray stamped = JpegWithStamp(jpeg, kOther);
  EXPECT_EQ(StampOfJpeg(stamped), kOther);
  ASSERT_EQ(stamped.size(), jpeg.size());
  int differing = 0;
  for (qsizetype k = 0; k < jpeg.size(); ++k)
    differing += stamped[k] != jpeg[k];
  EXPECT_LE(differing, kOther.size());
}

// A page without the tag, or with a text of another length, gets its EXIF segment made
// again; the picture stays the same.
TEST(HiddenTextStamp, AnotherLengthOrNoTagMakesTheSegmentAgain) {
  QTemporaryDir dir;
  const TRgbImage page = PageImage(96, 64, 9);
  struct TCase {
    const char *name;
    QByteArray jpeg;
  };
  const TCase cases[] = {
      {"without EXIF", JpegBytes(page, 80)},
      {"a shorter text", JpegBytes(page, 80, TExifBlock().App1Payload("ABCD", 96, 64))},
      {"a longer text", JpegBytes(page, 80, TExifBlock().App1Payload(kStamp + kStamp, 96, 64))},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray stamped = JpegWithStamp(c.jpeg, kOther);
    EXPECT_EQ(StampOfJpeg(stamped), kOther);
    EXPECT_EQ(MaxDifference(Pixels(dir, stamped), Pixels(dir, c.jpeg)), 0);
  }
  EXPECT_EQ(StampOfJpeg(JpegBytes(page, 80)), std::nullopt);
}

TEST(HiddenTextStamp, WhatIsNotAJpegIsRefused) {
  const QByteArray jpeg =
      JpegBytes(PageImage(32, 32, 3), 80, TExifBlock().App1Payload(kStamp, 32, 32));
  for (const QByteArray &bytes : {QByteArray("not a picture"), jpeg.left(40), QByteArray()}) {
    EXPECT_THROW(StampOfJpeg(bytes), TCodecError);
    EXPECT_THROW(JpegWithStamp(bytes, kOther), TCodecError);
  }
}
