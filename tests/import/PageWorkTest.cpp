/*
 * Checks how the measurements of a processed page reach its record. CopyProcessResult is tested
 * alone with a filled result, while ApplyPageWork is run on drawn images with the batch engine,
 * reading a source, writing an output and judging the page. When the source cannot be read it
 * throws and the record keeps its values.
 */
#include "import/PageWork.h"

#include "core/Keys.h"
#include "core/QuillonError.h"
#include "imaging/ProcessResult.h"
#include "imaging/TImPro.h"
#include "support/PageImages.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CopyProcessResult, MeasurementsLandInTheirFields) {
  TProcessResult result;
  result.WID = 6000;
  result.HEI = 4000;
  result.ColorDepth = cdGrayScale;
  result.dpiEstimation = 145.14;
  // The values within each group differ from one another, so two fields exchanged in the copy
  // would show.
  result.l_val = {11, 12, 13, 14};
  result.b_val = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  result.avgLightness = 12.5;
  result.avgBluriness = 5.5;
  // Larger than 4,294,967,295, so a copy through 32 bits would lose part of it.
  result.save_zise = 5'000'000'000;
  result.cropDone = true;
  result.OriginalDateTime = "2023:05:14 10:00:01";
  result.Device = "Canon," + QByteArray(300, 'x');

  TBookInfo record;
  CopyProcessResult(result, record);
  EXPECT_EQ(record.width, 6000);
  EXPECT_EQ(record.height, 4000);
  EXPECT_EQ(record.color_depth, 1);
  EXPECT_EQ(record.dpi, 145.14);
  EXPECT_EQ((std::array{record.l1, record.l2, record.l3, record.l4, record.l_avg}),
            (std::array{11.0, 12.0, 13.0, 14.0, 12.5}));
  EXPECT_EQ((std::array{record.b1, record.b2, record.b3, record.b4, record.b5, record.b6, record.b7,
                        record.b8, record.b9, record.b10, record.b_avg}),
            (std::array{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 5.5}));
  EXPECT_EQ(record.size_1, 5'000'000'000);
  EXPECT_EQ(record.is_cropped, 1);
  EXPECT_EQ(record.originalDateTime.text(), QStringLiteral("2023:05:14 10:00:01"));
  // The device text is 6 + 300 = 306 characters long and is cut to the field's 255.
  EXPECT_EQ(record.CameraModel.length, 255);
  EXPECT_TRUE(record.CameraModel.text().startsWith(QStringLiteral("Canon,xxx")));
}

TEST(ApplyPageWork, BatchAcceptsAPageExactlyTheMinimumWidth) {
  QTemporaryDir dir;
  const TImPro engine = BatchImageEngine(0);
  // The two widths lie on either side of the limit, and the batch engine counts 5000 itself as
  // sufficient.
  for (const int width : {5000, 4999}) {
    const QString source = dir.filePath(QStringLiteral("w%1.png").arg(width));
    ASSERT_TRUE(WriteStrokedPage(source, width, 300));

    TBookInfo record;
    // Starting from 1 shows that the 3 expected for the narrow page was set by the call.
    record.status = 1;
    ApplyPageWork(engine, record, source, dir.filePath(QStringLiteral("out%1.png").arg(width)),
                  "hidden", TKeys::Defaults());
    EXPECT_EQ(record.width, width);
    EXPECT_EQ(record.sizeIsOk, width == 5000 ? 1 : 0) << width;
    EXPECT_EQ(record.colorIsOk, 1);
    if (width == 4999) {
      EXPECT_EQ(record.status, 3);
    }
  }
}

TEST(ApplyPageWork, UnreadablePageLeavesTheRecordAlone) {
  QTemporaryDir dir;
  TBookInfo record;
  record.status = 1;
  EXPECT_THROW(ApplyPageWork(BatchImageEngine(0), record, dir.filePath("missing.jpg"),
                             dir.filePath("out.jpg"), "hidden", TKeys::Defaults()),
               QuillonError);
  EXPECT_EQ(record.status, 1);
  EXPECT_EQ(record.width, 0);
}
