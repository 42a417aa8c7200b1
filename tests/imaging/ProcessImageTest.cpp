#include "TestImages.h"
#include "support/Sanitizers.h"

#include "support/FileSizeLimit.h"

#include "core/Keys.h"
#include "core/QuillonError.h"
#include "core/RC4.h"
#include "imaging/ImageFile.h"
#include "imaging/PageBudget.h"
#include "imaging/TImPro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "imaging/Exiv2Compat.h"
#include <gtest/gtest.h>

#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The engine encrypts with these keys and Decrypted reads back with them, so both sides must use
// the same set.
const TKeys kKeys = TKeys::Defaults();

// GoogleTest builds a new fixture for each test, so each starts with an empty folder, which
// QTemporaryDir deletes afterwards.
class ProcessImage : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so nothing is written to an invalid
  // path.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // Turns on the three checks and the three page changes. The text position selects which blur
  // samples are taken and must be 0, 1 or 2.
  static TImPro AllSwitches(int textPosition = 0) {
    TImPro engine;
    engine.CheckColorDepth = engine.CheckLightness = engine.CheclBluriness = true;
    engine.AutoCrop = engine.AutoRotate = engine.DoResize = true;
    engine.textPosition = textPosition;
    return engine;
  }

  QString Path(const char *name) const { return dir.filePath(QLatin1String(name)); }

  QTemporaryDir dir;
};

// The hidden text is stored as hex digits of the RC4 output. A newly keyed cipher is used for each
// call, so no key stream position carries over from an earlier one.
QByteArray Decrypted(const QByteArray &hex) {
  TRC4 rc4;
  rc4.SetKey(kKeys.HiddenTextKey);
  return rc4.Decrypt(hex);
}

// Averages the three channels over the full height, on the 0 to 255 scale, so JPEG noise in single
// pixels hardly matters.
double ColumnMean(const TRgbImage &image, int x) {
  double sum = 0;
  for (int y = 0; y < image.height; ++y)
    sum += image.pixel(x, y)[0] + image.pixel(x, y)[1] + image.pixel(x, y)[2];
  return sum / (3.0 * image.height);
}
} // namespace

TEST_F(ProcessImage, CameraPageIsCroppedAndCarriesItsHiddenText) {
  // Paper with a dark desk strip on the left, photographed by a camera that
  // wrote a thumbnail and stored the picture turned, with Orientation 6.
  TRgbImage photo = PageImage(1000, 700, 21);
  FillRect(photo, 0, 0, 100, 700, 60, 40, 30);
  const QString source = Path("photo.jpg");
  WriteFile(source, JpegBytes(StoredAs(photo, 6), 92));
  AddExif(source, {"Canon", "Canon EOS 80D", "2025:11:02 09:15:00", 6, true});
  const QString target = Path("00123004N001.jpg");
  const QByteArray hidden = "00123456780012300045N00114040921";

  const TProcessResult r = AllSwitches().ProcessImage(source, target, hidden, kKeys);

  EXPECT_EQ(r.WID, 1000);
  EXPECT_EQ(r.HEI, 700);
  EXPECT_DOUBLE_EQ(r.dpiEstimation, 1000 / (3500.0 / 127.0));
  EXPECT_EQ(r.ColorDepth, cdColor);
  EXPECT_EQ(r.OriginalDateTime, "2025:11:02 09:15:00");
  EXPECT_EQ(r.Device, "Canon,Canon EOS 80D");
  for (const double l : r.l_val)
    EXPECT_GT(l, 60);
  EXPECT_TRUE(r.cropDone);
  EXPECT_EQ(r.save_zise, QFileInfo(target).size());

  // Left = round(10 * 9.8) = 98; the content reaches the last column and row
  // of the reduced copy, so the crop takes in the white column W and row H.
  const TRgbImage written = LoadImageFile(target);
  EXPECT_EQ(written.width, 1000 - 98 + 1);
  EXPECT_EQ(written.height, 701);
  EXPECT_GT(ColumnMean(written, written.width - 1), 235);
  EXPECT_LT(ColumnMean(written, 0), 100) << "two desk columns remain after the 2 % widening";

  const QByteArray hex = XpSubjectOf(target);
  EXPECT_EQ(hex.size(), hidden.size() * 2);
  EXPECT_EQ(Decrypted(hex), hidden);
  TExivImagePtr image = Exiv2::ImageFactory::open(target.toStdString());
  image->readMetadata();
  Exiv2::ExifData &exif = image->exifData();
  EXPECT_EQ(exif["Exif.Image.Make"].toString(), "Canon");
  EXPECT_EQ(ExivInteger(exif["Exif.Image.Orientation"]), 1);
  for (const Exiv2::Exifdatum &d : exif)
    EXPECT_NE(d.groupName(), "Thumbnail") << d.key();

  const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
  if (!exiftool.isEmpty()) {
    QProcess process;
    process.start(exiftool, {QStringLiteral("-s3"), QStringLiteral("-XPSubject"), target});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.readAllStandardOutput().trimmed(), hex);
  }
}

// A PNG made without Exif gives the engine nothing to copy from, so the block holding the hidden
// text has to be built from scratch.
TEST_F(ProcessImage, ScanWithoutExifStillCarriesTheHiddenText) {
  TRgbImage expected;
  const QString source = Path("scan.png");
  WriteFile(source, PngBytes(PageImage(900, 600, 4), TPngKind::Rgb8, expected));
  const QString target = Path("scan.jpg");
  const TProcessResult r = AllSwitches(2).ProcessImage(source, target, "0012345678", kKeys);
  EXPECT_TRUE(r.OriginalDateTime.isEmpty());
  // With neither make nor model, only the joining comma is left.
  EXPECT_EQ(r.Device, ",");
  EXPECT_EQ(Decrypted(XpSubjectOf(target)), "0012345678");
  EXPECT_EQ(r.save_zise, QFileInfo(target).size());
}

TEST_F(ProcessImage, PageThatCannotBeWrittenNamesTheCauseAndLeavesNoFile) {
  TRgbImage expected;
  const QString source = Path("scan.png");
  WriteFile(source, PngBytes(PageImage(900, 600, 4), TPngKind::Rgb8, expected));
  const QString target = Path("scan.jpg");
  QString message;
  {
    // Set only after the source has been written, so that the engine's own output is what runs
    // into the limit.
    const FileSizeLimit limit(4096);
    // If nothing is thrown, the message stays empty and the checks after the block fail, so a
    // missing error is noticed too.
    try {
      AllSwitches().ProcessImage(source, target, "0012345678", kKeys);
    } catch (const QuillonError &e) {
      message = e.message();
    }
  }
  // This is the system's text for EFBIG, so the message must carry the real cause and not just say
  // that writing failed.
  EXPECT_TRUE(message.contains(QStringLiteral("File too large"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("scan.jpg"))) << message.toStdString();
  // The trailing star also catches a leftover with something appended to the target's name, and
  // the Hidden flag includes hidden files.
  EXPECT_TRUE(QDir(dir.path()).entryList({"scan.jpg*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ProcessImage, SourceExifTooLargeForOneSegmentKeepsTheEssentials) {
  // A scanner's TIFF may carry more in its first directory than a JPEG
  // segment can hold.
  TRgbImage ignored;
  const QString source = Path("scan.tif");
  WriteFile(source, TiffBytes(PageImage(600, 400, 3), TTiffKind::Rgb8, ignored));
  AddExif(source, {"EPSON", "DS-50000", "2025:01:05 08:00:00", 0, false});
  {
    TExivImagePtr image = Exiv2::ImageFactory::open(source.toStdString());
    image->readMetadata();
    image->exifData()["Exif.Image.ImageDescription"] = std::string(70000, 'd');
    image->writeMetadata();
  }
  const QString target = Path("scan.jpg");
  const TProcessResult r = AllSwitches().ProcessImage(source, target, "0012345678", kKeys);
  EXPECT_EQ(r.Device, "EPSON,DS-50000");
  EXPECT_EQ(Decrypted(XpSubjectOf(target)), "0012345678");
  TExivImagePtr written = Exiv2::ImageFactory::open(target.toStdString());
  written->readMetadata();
  Exiv2::ExifData &exif = written->exifData();
  EXPECT_EQ(exif["Exif.Image.Model"].toString(), "DS-50000");
  EXPECT_EQ(exif["Exif.Photo.DateTimeOriginal"].toString(), "2025:01:05 08:00:00");
  EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.StripOffsets")), exif.end())
      << "the TIFF's layout is not carried into the JPEG";
}

TEST_F(ProcessImage, PortraitPageIsTurnedClockwise) {
  // Red top-left quarter of a 400 x 600 portrait page; turned clockwise it
  // becomes the top-right quarter of a 600 x 400 page.
  TRgbImage portrait = FilledImage(400, 600, 235, 235, 235);
  FillRect(portrait, 0, 0, 200, 300, 220, 20, 20);
  TRgbImage ignored;
  const QString source = Path("portrait.bmp");
  WriteFile(source, BmpBytes(portrait, TBmpKind::Bits24, ignored));
  TImPro engine = AllSwitches();
  // Cropping would change the size and shift the corners that are probed below.
  engine.AutoCrop = false;
  const TProcessResult r = engine.ProcessImage(source, Path("turned.jpg"), "x", kKeys);
  EXPECT_EQ(r.WID, 600);
  EXPECT_EQ(r.HEI, 400);
  // 400 * 127 / 3500 is about 14.51; the turned width of 600 would give about 21.77.
  EXPECT_DOUBLE_EQ(r.dpiEstimation, 400 / (3500.0 / 127.0)) << "the width as loaded";
  const TRgbImage turned = LoadImageFile(Path("turned.jpg"));
  ASSERT_EQ(turned.width, 600);
  ASSERT_EQ(turned.height, 400);
  // Turning clockwise moves (x, y) to (599 - y, x), so this pixel comes from (10, 9) in the red
  // quarter. The limits 180 and 60 leave room for JPEG loss around 220 and 20.
  EXPECT_GT(turned.pixel(590, 10)[0], 180);
  EXPECT_LT(turned.pixel(590, 10)[1], 60);
  // Comes from (10, 589), at the bottom left of the portrait page. Its high green level shows
  // paper, which rules out a turn the other way.
  EXPECT_GT(turned.pixel(10, 10)[1], 180);
  EXPECT_GT(turned.pixel(590, 390)[1], 180);

  engine.AutoRotate = false;
  const TProcessResult straight = engine.ProcessImage(source, Path("straight.jpg"), "x", kKeys);
  EXPECT_EQ(straight.WID, 400);
  EXPECT_EQ(straight.HEI, 600);
}

TEST_F(ProcessImage, RecordedOrientationIsShownInTheArchivedPage) {
  // A portrait picture of 16-pixel tiles, which JPEG's blocks keep apart, as
  // the camera showed it. Stored in any of the eight ways its tag names, it
  // must give the page that the upright picture gives: turned to landscape
  // from the picture shown, not from the stored rows.
  TRgbImage shown(320, 480);
  uint32_t state = 7;
  for (int ty = 0; ty < 480; ty += 16)
    for (int tx = 0; tx < 320; tx += 16) {
      state = state * 1103515245u + 12345u;
      FillRect(shown, tx, ty, 16, 16, uint8_t(state >> 8), uint8_t(state >> 16),
               uint8_t(state >> 24));
    }
  struct Kind {
    const char *name;
    int tolerance; // a JPEG source rounds its colours differently at tile edges as stored
    std::function<void(const QString &, const TRgbImage &, int orientation)> write;
  };
  const TCameraExif camera{"Canon", "EOS", "", 0, false};
  const Kind kinds[] = {
      {"jpeg", 12,
       [&](const QString &file, const TRgbImage &image, int orientation) {
         WriteFile(file, JpegBytes(image, 95));
         TCameraExif tagged = camera;
         tagged.orientation = uint16_t(orientation);
         AddExif(file, tagged);
       }},
      {"tiff in strips", 0,
       [](const QString &file, const TRgbImage &image, int orientation) {
         TRgbImage ignored;
         WriteFile(file, TiffBytes(image, TTiffKind::Rgb8, ignored,
                                   TTiffLayout{false, false, false, uint16_t(orientation)}));
       }},
      {"tiff in tiles", 0,
       [](const QString &file, const TRgbImage &image, int orientation) {
         TRgbImage ignored;
         WriteFile(file, TiffBytes(image, TTiffKind::Rgb8, ignored,
                                   TTiffLayout{false, true, false, uint16_t(orientation)}));
       }},
  };
  const TImPro engine = AllSwitches();
  for (const Kind &kind : kinds) {
    kind.write(Path("upright"), shown, 0);
    const TProcessResult upright =
        engine.ProcessImage(Path("upright"), Path("upright.jpg"), "x", kKeys);
    const TRgbImage expected = LoadImageFile(Path("upright.jpg"));
    ASSERT_EQ(upright.WID, 480);
    for (int orientation = 1; orientation <= 8; ++orientation) {
      kind.write(Path("stored"), StoredAs(shown, orientation), orientation);
      const TProcessResult r = engine.ProcessImage(Path("stored"), Path("stored.jpg"), "x", kKeys);
      EXPECT_EQ(r.WID, upright.WID) << kind.name << " " << orientation;
      EXPECT_EQ(r.HEI, upright.HEI) << kind.name << " " << orientation;
      EXPECT_EQ(r.dpiEstimation, upright.dpiEstimation) << kind.name << " " << orientation;
      EXPECT_LE(MaxDifference(LoadImageFile(Path("stored.jpg")), expected), kind.tolerance)
          << kind.name << " " << orientation;
      TExivImagePtr written = Exiv2::ImageFactory::open(Path("stored.jpg").toStdString());
      written->readMetadata();
      EXPECT_EQ(ExivInteger(written->exifData()["Exif.Image.Orientation"]), 1)
          << "no viewer turns it again: " << kind.name << " " << orientation;
    }
  }
}

TEST_F(ProcessImage, SwitchedOffStepsKeepTheCallersValues) {
  const QString source = Path("page.jpg");
  WriteFile(source, JpegBytes(PageImage(640, 480, 8)));
  const QString target = Path("never.jpg");
  // With the switches at their defaults the results keep their starting values and no page is
  // written, even though a target is named.
  const TProcessResult r = TImPro().ProcessImage(source, target, "x", kKeys);
  // Here cdBW is the starting value, not a finding, so it says nothing about the page when the
  // colour check is off.
  EXPECT_EQ(r.ColorDepth, cdBW);
  EXPECT_EQ(r.l_val, (std::array<double, 4>{-1, -1, -1, -1}));
  EXPECT_EQ(r.avgLightness, 0);
  EXPECT_GT(r.avgBluriness, 0) << "blur samples are always taken";
  EXPECT_FALSE(r.cropDone);
  EXPECT_EQ(r.save_zise, 0);
  EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(ProcessImage, ATinyImageIsMeasuredAndWritten) {
  TRgbImage ignored;
  const QString source = Path("tiny.bmp");
  WriteFile(source, BmpBytes(NoiseImage(30, 20, 3), TBmpKind::Bits24, ignored));
  // The blur columns are multiples of round(30 / 12 = 2.5) = 2 and reach from 14 to 22, so the
  // sample points crowd together on a page smaller than one lightness sample.
  const TProcessResult r = AllSwitches(1).ProcessImage(source, Path("tiny.jpg"), "x", kKeys);
  EXPECT_EQ(r.WID, 30);
  EXPECT_GT(r.save_zise, 0);
}

TEST_F(ProcessImage, FailuresLeaveNoTargetAndReplaceNothing) {
  const QByteArray good = JpegBytes(PageImage(320, 240, 5));
  // The first half keeps the JPEG's header, so the file is recognised and fails only when its data
  // runs out.
  WriteFile(Path("truncated.jpg"), good.left(good.size() / 2));
  // The second case aims at this file, which must keep its old content when the source cannot be
  // decoded.
  WriteFile(Path("existing.jpg"), "old content");
  WriteFile(Path("good.jpg"), good);
  struct Case {
    const char *source;
    const char *target;
    const char *named; // the file the message names
  };
  const Case cases[] = {
      {"truncated.jpg", "new.jpg", "truncated.jpg"},
      {"truncated.jpg", "existing.jpg", "truncated.jpg"},
      {"missing.jpg", "new.jpg", "missing.jpg"},
      {"good.jpg", "no-such-folder/new.jpg", "new.jpg"},
  };
  for (const Case &c : cases) {
    try {
      AllSwitches().ProcessImage(Path(c.source), Path(c.target), "x", kKeys);
      // Reached only if the call returns normally, which would mean the failure went unreported.
      ADD_FAILURE() << c.source << " -> " << c.target << " succeeded";
    } catch (const QuillonError &e) {
      EXPECT_TRUE(e.message().contains(QLatin1String(c.named))) << e.what();
    }
  }
  EXPECT_FALSE(QFileInfo::exists(Path("new.jpg")));
  EXPECT_EQ(ReadFile(Path("existing.jpg")), "old content");
  // The three are truncated.jpg, existing.jpg and good.jpg; anything else would be left over from
  // a failed run.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3) << "no temporary files left";

  // 3 is the first value above the valid positions and must be refused even when the source is
  // good.
  TImPro wrongPosition = AllSwitches();
  wrongPosition.textPosition = 3;
  EXPECT_THROW(wrongPosition.ProcessImage(Path("good.jpg"), Path("new.jpg"), "x", kKeys),
               QuillonError);
}

TEST_F(ProcessImage, WritingReplacesAnExistingTarget) {
  const QString source = Path("page.tif");
  TRgbImage ignored;
  WriteFile(source, TiffBytes(PageImage(500, 300, 6), TTiffKind::Rgb8, ignored));
  const QString target = Path("page.jpg");
  // The old target is 1 MiB, far more than the new page needs, so bytes left behind by writing
  // over it would show in the file size.
  WriteFile(target, QByteArray(1 << 20, 'x'));
  const TProcessResult r = AllSwitches().ProcessImage(source, target, "x", kKeys);
  EXPECT_EQ(r.save_zise, QFileInfo(target).size());
  // A crop that reaches the bottom edge adds one white row, giving 301; without a crop the height
  // stays 300.
  EXPECT_EQ(LoadImageFile(target).height, 300 + (r.cropDone ? 1 : 0));
}

TEST_F(ProcessImage, OneStripTiffGivesTheSameResultAsAStripedOne) {
  TRgbImage ignored;
  const TRgbImage page = PageImage(700, 900, 8);
  WriteFile(Path("striped.tif"), TiffBytes(page, TTiffKind::Rgb8, ignored));
  // The last argument puts the whole picture into one strip; the pixels are the same as in the
  // striped file.
  WriteFile(Path("one-strip.tif"), TiffBytes(page, TTiffKind::Rgb8, ignored, true));
  const TProcessResult striped =
      AllSwitches().ProcessImage(Path("striped.tif"), Path("striped.jpg"), "x", kKeys);
  const TProcessResult oneStrip =
      AllSwitches().ProcessImage(Path("one-strip.tif"), Path("one-strip.jpg"), "x", kKeys);
  EXPECT_EQ(oneStrip.WID, striped.WID);
  EXPECT_EQ(oneStrip.HEI, striped.HEI);
  EXPECT_EQ(oneStrip.l_val, striped.l_val);
  EXPECT_EQ(oneStrip.b_val, striped.b_val);
  // Equal to the byte, so the strip layout may influence neither the pixels nor the metadata of
  // the target.
  EXPECT_EQ(ReadFile(Path("one-strip.jpg")), ReadFile(Path("striped.jpg")));
}

TEST_F(ProcessImage, SixteenBitTiffInOneStripTakesTheMemoryOfItsEightBitTwin) {
  // A book scanner's 48-bit page stored as one strip is read a scanline at a
  // time into the page: it fits a budget with no room for its decoded strip
  // (1200 x 800 x 6 bytes, 5.5 MiB), let alone a raster of it.
  const TRgbImage page = PageImage(1200, 800, 12);
  // TiffBytes fills its last picture argument with what a reader should get. The 16-bit file must
  // therefore be built first, since its 8-bit reading is the source of the twin.
  TRgbImage eightBit, ignored;
  WriteFile(Path("deep.tif"), TiffBytes(page, TTiffKind::Rgb16, eightBit, true));
  WriteFile(Path("plain.tif"), TiffBytes(eightBit, TTiffKind::Rgb8, ignored));
  TImPro engine = AllSwitches();
  // Rounds the file size down to a multiple of 2 MiB and adds 2 MiB: a 5.5 MiB file gets 4 + 2 = 6
  // MiB, and one of exactly 4 MiB also gets 6.
  const size_t fileRoom = (size_t(QFileInfo(Path("deep.tif")).size()) >> 21 << 21) + (2 << 20);
  // Beyond the page buffer, the fixed part and the file itself, only 2 MiB remain, well below the
  // 5.5 MiB of the decoded strip. Raising this slack above the strip's size would make the test
  // pass without proving anything.
  engine.pageMemoryBudget =
      PageBufferBytes(1200, 800, true) + kPageFixedBytes + fileRoom + (2 << 20);
  const TProcessResult deep = engine.ProcessImage(Path("deep.tif"), Path("deep.jpg"), "x", kKeys);
  const TProcessResult plain =
      engine.ProcessImage(Path("plain.tif"), Path("plain.jpg"), "x", kKeys);
  EXPECT_EQ(deep.l_val, plain.l_val);
  EXPECT_EQ(deep.b_val, plain.b_val);
  EXPECT_EQ(MaxDifference(LoadImageFile(Path("deep.jpg")), LoadImageFile(Path("plain.jpg"))), 0);
}

TEST_F(ProcessImage, CmykJpegIsMeasuredLikeItsRgbTwin) {
  const TRgbImage page = PageImage(900, 600, 9);
  // The four files encode one page, so differences in the results come from the encoding and its
  // conversion to RGB alone.
  WriteFile(Path("rgb.jpg"), JpegBytes(page, TJpegLayout{}));
  WriteFile(Path("cmyk.jpg"), JpegBytes(page, TJpegLayout{false, false, true, true}));
  WriteFile(Path("ycck.jpg"), JpegBytes(page, TJpegLayout{true, false, true, true, true}));
  WriteFile(Path("plain-cmyk.jpg"), JpegBytes(page, TJpegLayout{false, false, true, false}));
  const TProcessResult rgb =
      AllSwitches().ProcessImage(Path("rgb.jpg"), Path("rgb-out.jpg"), "x", kKeys);
  for (const char *name : {"cmyk.jpg", "ycck.jpg", "plain-cmyk.jpg"}) {
    const TProcessResult r = AllSwitches().ProcessImage(Path(name), Path("out.jpg"), "x", kKeys);
    EXPECT_EQ(r.WID, rgb.WID) << name;
    EXPECT_EQ(r.HEI, rgb.HEI) << name;
    EXPECT_EQ(r.ColorDepth, rgb.ColorDepth) << name;
    EXPECT_EQ(r.cropDone, rgb.cropDone) << name;
    // Converting from four inks rounds differently from plain RGB, so the lightness may differ by
    // up to one level while size, colour class and crop must agree exactly.
    EXPECT_NEAR(r.avgLightness, rgb.avgLightness, 1.0) << name;
    EXPECT_GT(r.save_zise, 0) << name;
  }
}

namespace {
// Returns the message of the QuillonError, or an empty string if the page succeeded. Other
// exceptions pass through and fail the test.
QString FailureOf(const TImPro &engine, const QString &source, const QString &target) {
  try {
    engine.ProcessImage(source, target, "x", kKeys);
  } catch (const QuillonError &e) {
    return e.message();
  }
  return QString();
}
} // namespace

TEST_F(ProcessImage, PagesAboveTheMemoryBudgetAreRefusedBeforeDecoding) {
  // A small file declaring a picture far above the default budget.
  TRgbImage ignored;
  // Only the declared size is raised; the data still belongs to 16 x 16 pixels. 20000 * 20000 * 3
  // bytes are about 1144 MiB, above the default 1024 MiB.
  WriteFile(Path("huge.png"),
            WithDeclaredSize(PngBytes(NoiseImage(16, 16, 1), TPngKind::RgbaOverWhite, ignored),
                             20000, 20000));
  const QString png = FailureOf(AllSwitches(), Path("huge.png"), Path("huge.jpg"));
  EXPECT_TRUE(png.contains("huge.png")) << png.toStdString();
  EXPECT_TRUE(png.contains("20000 x 20000 pixels")) << png.toStdString();
  EXPECT_TRUE(png.contains("memory budget of 1024 MiB")) << png.toStdString();

  // A progressive JPEG keeps the coefficients of the whole picture, a 4:4:4 one
  // twice as many as usual: it is refused where its baseline twin is not.
  TImPro limited = AllSwitches();
  // At 2400 x 2400 the RGB pixels take about 16.5 MiB. Full-resolution progressive coefficients,
  // at two bytes for each of three components, add about 33 MiB, and the limit of 80 MiB is chosen
  // to fall between the needs of the two twins.
  limited.pageMemoryBudget = size_t(80) << 20;
  const TRgbImage small = PageImage(64, 48, 3);
  WriteFile(Path("progressive.jpg"),
            WithDeclaredSize(JpegBytes(small, TJpegLayout{true, true}), 2400, 2400));
  WriteFile(Path("baseline.jpg"),
            WithDeclaredSize(JpegBytes(small, TJpegLayout{false, true}), 2400, 2400));
  const QString progressive = FailureOf(limited, Path("progressive.jpg"), Path("p.jpg"));
  EXPECT_TRUE(progressive.contains("memory budget of 80 MiB")) << progressive.toStdString();
  const QString baseline = FailureOf(limited, Path("baseline.jpg"), Path("b.jpg"));
  // The baseline file passes the budget and then fails on its data, which covers only 64 x 48
  // pixels. It must fail, but for a different reason.
  EXPECT_FALSE(baseline.isEmpty()) << "its data ends early";
  EXPECT_FALSE(baseline.contains("memory budget")) << baseline.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Path("huge.jpg")));
}

TEST_F(ProcessImage, AllocationFailureFailsThePageNotTheProcess) {
  if (kUnderAddressSanitizer)
    GTEST_SKIP() << "a memory limit cannot be set under AddressSanitizer";
  // Within the budget but above what the system grants: the child must report
  // the page's error and end normally.
  WriteFile(Path("large.jpg"), WithDeclaredSize(JpegBytes(PageImage(64, 48, 3), 90), 9000, 9000));
  // The limit is set in a child process, because a lowered hard limit cannot be raised again
  // without privileges and would hamper the tests that follow.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 150 MB more than the process holds now; the page buffer alone needs 243 MB.
    QFile status(QStringLiteral("/proc/self/status"));
    rlim_t data = 0;
    if (status.open(QIODevice::ReadOnly))
      for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmData:"))
          data = rlim_t(line.mid(7).trimmed().split(' ').first().toULongLong()) << 10;
    // VmData is given in kB, so the shift by 10 turned it into bytes: 20480 kB become 20971520.
    // The extra 150 MiB are about 157 MB, less than the page buffer needs.
    const rlimit limit{data + (rlim_t(150) << 20), data + (rlim_t(150) << 20)};
    // Exit code 2 means that the limit could not be set up, 1 that the wrong outcome was reported,
    // and 0 success.
    if (data == 0 || setrlimit(RLIMIT_DATA, &limit) != 0)
      _exit(2);
    const QString message = FailureOf(AllSwitches(), Path("large.jpg"), Path("large-out.jpg"));
    // _exit ends the child without running destructors or exit handlers, so it neither deletes the
    // parent's temporary folder nor goes on to further tests.
    _exit(message.contains("not enough memory") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // An allocation failure that nobody catches would abort the child with a signal, which is the
  // outcome this test rules out.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
