/*
 * Checks that image files of many kinds decode to the right pixels, and that damaged or
 * unsupported ones give an error the operator can understand. Most tests encode a small synthetic
 * picture, write it to a temporary file and load it with LoadImageFile. Lossless kinds must match
 * exactly the pixels that the encoder reports, while JPEG gets a tolerance or is compared with
 * djpeg. Bad inputs are made by changing single header bytes or cutting valid files short. The
 * last test reads camera data from the stored bytes without decoding the picture.
 */
#include "TestImages.h"

#include "core/QuillonError.h"
#include "imaging/ExifBlock.h"
#include "imaging/ImageFile.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

namespace {
// Four flat squares of 8 by 8 pixels, the size of a JPEG block. Within a square there is no detail
// to lose, so the loss shows mainly where colours meet.
TRgbImage Quadrants() {
  TRgbImage image = FilledImage(16, 16, 230, 220, 200);
  FillRect(image, 8, 0, 8, 8, 200, 30, 30);
  FillRect(image, 0, 8, 8, 8, 20, 20, 20);
  FillRect(image, 8, 8, 8, 8, 40, 90, 160);
  return image;
}

// Inserts a restart marker in the middle of the entropy-coded data.
QByteArray WithStrayMarker(QByteArray jpeg) {
  const qsizetype sos = jpeg.indexOf("\xFF\xDA");
  // The scan starts at FF DA, and halfway between there and the end lies coded data. The loop
  // moves on while the place follows an FF or precedes a 00, since inserting there would split an
  // escaped FF 00 pair. The casts are needed because a plain char may be signed and would then
  // never equal 0xFF.
  qsizetype at = sos + (jpeg.size() - sos) / 2;
  while (uint8_t(jpeg[at - 1]) == 0xFF || uint8_t(jpeg[at]) == 0x00)
    ++at;
  return jpeg.insert(at, "\xFF\xD0", 2);
}

// A JPEG whose baseline frame header is made another kind of frame.
QByteArray WithFrameType(QByteArray jpeg, uint8_t marker) {
  // The input must be a baseline JPEG, whose frame header starts with FF C0. Only the second
  // marker byte changes, so the segment's length and contents still fit.
  jpeg[jpeg.indexOf("\xFF\xC0") + 1] = char(marker);
  return jpeg;
}

// A JPEG whose frame header declares another sample precision.
QByteArray WithPrecision(QByteArray jpeg, int bits) {
  // The precision follows the two marker bytes and the two length bytes, hence offset 4.
  jpeg[jpeg.indexOf("\xFF\xC0") + 4] = char(bits);
  return jpeg;
}

// A JPEG whose frame header declares another width.
QByteArray WithDeclaredWidth(QByteArray jpeg, int width) {
  const qsizetype sof = jpeg.indexOf("\xFF\xC0");
  // The width comes after marker, length, precision and height, 2 + 2 + 1 + 2 bytes, and is stored
  // high byte first: 25000 is 0x61A8, so 0x61 and then 0xA8. The coded data still belong to the
  // old width, which does not matter as long as the size is refused first.
  jpeg[sof + 7] = char(width >> 8);
  jpeg[sof + 8] = char(width & 0xFF);
  return jpeg;
}
} // namespace

TEST(Decoders, EveryFormatRecognisedFromItsContent) {
  QTemporaryDir dir;
  const TRgbImage source = NoiseImage(13, 7, 5);
  struct Case {
    const char *name;
    QByteArray bytes;
    TRgbImage expected;
    // The largest difference allowed in a colour value; 0 asks for identical pixels.
    int tolerance;
  };
  std::vector<Case> cases;
  // Chroma upsampling smears the colour edges; exactness is checked against djpeg.
  cases.push_back({"jpeg", JpegBytes(Quadrants(), 95), Quadrants(), 64});
  const std::pair<const char *, TPngKind> pngs[] = {
      {"png rgb", TPngKind::Rgb8},       {"png interlaced", TPngKind::Rgb8Interlaced},
      {"png grey 16", TPngKind::Gray16}, {"png palette", TPngKind::Palette8},
      {"png 1-bit", TPngKind::Gray1},    {"png alpha over white", TPngKind::RgbaOverWhite}};
  for (const auto &[name, kind] : pngs) {
    // Filled by the encoder with what this kind can hold. A grey, palette or 1-bit file cannot
    // keep the colours of the source, so comparing with the source itself would fail.
    TRgbImage expected;
    const QByteArray bytes = PngBytes(source, kind, expected);
    cases.push_back({name, bytes, expected, 0});
  }
  const std::tuple<const char *, TTiffKind, bool> tiffs[] = {
      {"tiff rgb", TTiffKind::Rgb8, false},
      {"tiff grey", TTiffKind::Gray8, false},
      {"tiff 1-bit", TTiffKind::MinIsWhite1, false},
      {"tiff rgb one strip", TTiffKind::Rgb8, true},
      {"tiff grey one strip", TTiffKind::Gray8, true},
      {"tiff 1-bit one strip", TTiffKind::MinIsWhite1, true}};
  for (const auto &[name, kind, oneStrip] : tiffs) {
    TRgbImage expected;
    const QByteArray bytes = TiffBytes(source, kind, expected, oneStrip);
    cases.push_back({name, bytes, expected, 0});
  }
  // Inks without black, stored inverted by Adobe's convention or as they are.
  cases.push_back({"jpeg cmyk adobe", JpegBytes(Quadrants(), TJpegLayout{false, false, true, true}),
                   Quadrants(), 6});
  // Same picture and tolerance as the case before; only the last flag differs. A decoder that
  // ignored the inversion would return roughly the negative of one of the two.
  cases.push_back({"jpeg cmyk plain",
                   JpegBytes(Quadrants(), TJpegLayout{false, false, true, false}), Quadrants(), 6});
  const std::pair<const char *, TBmpKind> bmps[] = {
      {"bmp 1-bit", TBmpKind::Bits1},   {"bmp 4-bit", TBmpKind::Bits4},
      {"bmp 8-bit", TBmpKind::Bits8},   {"bmp 24-bit", TBmpKind::Bits24},
      {"bmp 32-bit", TBmpKind::Bits32}, {"bmp top-down", TBmpKind::Bits24TopDown},
      {"bmp rle8", TBmpKind::Rle8},     {"bmp rle4", TBmpKind::Rle4}};
  for (const auto &[name, kind] : bmps) {
    TRgbImage expected;
    const QByteArray bytes = BmpBytes(source, kind, expected);
    cases.push_back({name, bytes, expected, 0});
  }

  for (const Case &c : cases) {
    // The extension says nothing true about the content.
    const QString file = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_') + ".dat");
    WriteFile(file, c.bytes);
    const TRgbImage decoded = LoadImageFile(file);
    EXPECT_LE(MaxDifference(decoded, c.expected), c.tolerance) << c.name;
    // A match with the expected pixels would also pass if both held greys, so black and white are
    // checked on their own.
    if (QByteArray(c.name).contains("1-bit")) {
      for (const uint8_t v : decoded.pixels)
        ASSERT_TRUE(v == 0 || v == 255) << c.name;
    }
  }
}

TEST(Decoders, ScannerTiffsOfEveryKindAndLayout) {
  // Odd sizes: the last strip and the last tiles are partly empty.
  const TRgbImage source = NoiseImage(37, 21, 8);
  const std::pair<const char *, TTiffKind> kinds[] = {
      {"rgb 8", TTiffKind::Rgb8},         {"grey 8", TTiffKind::Gray8},
      {"1-bit", TTiffKind::MinIsWhite1},  {"rgb 16", TTiffKind::Rgb16},
      {"grey 16", TTiffKind::Gray16},     {"palette 8", TTiffKind::Palette8},
      {"palette 4", TTiffKind::Palette4}, {"cmyk", TTiffKind::Cmyk8},
      {"rgba", TTiffKind::Rgba8},         {"rgba 16 premultiplied", TTiffKind::Rgba16Premultiplied},
  };
  struct Layout {
    const char *name;
    TTiffLayout layout;
  };
  const Layout layouts[] = {
      {"strips", TTiffLayout{}},
      {"one strip", TTiffLayout{true}},
      {"tiles", TTiffLayout{false, true}},
      {"planes in strips", TTiffLayout{false, false, true}},
      {"planes in one strip", TTiffLayout{true, false, true}},
      {"planes in tiles", TTiffLayout{false, true, true}},
  };
  QTemporaryDir dir;
  // Ten kinds in six layouts make 60 pairs. The two packed kinds skip the three layouts with
  // separate planes, which leaves 54.
  for (const auto &[kindName, kind] : kinds)
    for (const Layout &l : layouts) {
      const bool packed = kind == TTiffKind::MinIsWhite1 || kind == TTiffKind::Palette4;
      if (l.layout.separate && packed)
        continue; // one sample a pixel has one plane anyway
      TRgbImage expected;
      const QString file = dir.filePath("scan.tif");
      // The encoder sets the expected pixels while it makes the bytes, so this line must come
      // before the comparison. The one file name is reused, and each round replaces the file of
      // the last.
      WriteFile(file, TiffBytes(source, kind, expected, l.layout));
      EXPECT_EQ(MaxDifference(LoadImageFile(file), expected), 0) << kindName << ", " << l.name;
    }

  // JPEG-compressed, in YCbCr: libtiff's codec gives RGB, smeared at the colour
  // edges as any JPEG's.
  for (const bool tiled : {false, true}) {
    // The encoder's own expectation is not used here: compression changes the pixels, so the
    // result is held against the original squares within the tolerance used for plain JPEG.
    TRgbImage ignored;
    const QString file = dir.filePath("scan-jpeg.tif");
    TTiffLayout layout;
    layout.tiled = tiled;
    layout.jpeg = true;
    WriteFile(file, TiffBytes(Quadrants(), TTiffKind::Rgb8, ignored, layout));
    EXPECT_LE(MaxDifference(LoadImageFile(file), Quadrants()), 64) << "jpeg, tiled " << tiled;
  }
}

TEST(Decoders, RunLengthBmpsMatchTheirUncompressedTwins) {
  // Runs longer than one code holds, literal stretches and single pixels.
  TRgbImage source = FilledImage(300, 7, 250, 250, 250);
  FillRect(source, 20, 0, 270, 3, 30, 30, 30);
  const TRgbImage noise = NoiseImage(41, 7, 3);
  // The noise covers columns 100 to 140 of all seven rows, over the dark bar as well. Each row
  // therefore goes from flat colour to changing pixels and back, and the decoder has to switch
  // between runs and literals.
  for (int y = 0; y < 7; ++y)
    std::copy(noise.row(y), noise.row(y) + 41 * 3, source.pixel(100, y));
  QTemporaryDir dir;
  for (const auto &[coded, plain] :
       {std::pair{TBmpKind::Rle8, TBmpKind::Bits8}, std::pair{TBmpKind::Rle4, TBmpKind::Bits4}}) {
    // Each encoder reports its own expected pixels. The coded file is first compared with its own,
    // then with those of the plain twin, so a mistake shared by the run-length encoder and its
    // expectation would still show.
    TRgbImage expected, uncompressed;
    WriteFile(dir.filePath("coded.bmp"), BmpBytes(source, coded, expected));
    WriteFile(dir.filePath("plain.bmp"), BmpBytes(source, plain, uncompressed));
    const TRgbImage decoded = LoadImageFile(dir.filePath("coded.bmp"));
    EXPECT_EQ(MaxDifference(decoded, expected), 0) << int(coded);
    // Below the two rows that moves skip in part, as the uncompressed file.
    for (int y = 2; y < 7; ++y)
      EXPECT_TRUE(std::equal(decoded.row(y), decoded.row(y) + 300 * 3, uncompressed.row(y)))
          << int(coded) << " row " << y;
  }
}

TEST(Decoders, JpegPixelsEqualDjpegWithItsDefaults) {
  // Searched for on the PATH; without the tool the test is skipped, not failed.
  const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
  if (djpeg.isEmpty())
    GTEST_SKIP() << "djpeg is not installed";
  QTemporaryDir dir;
  const QString file = dir.filePath("page.jpg");
  // Odd size and 4:2:0 chroma: the upsampling of the last row and column counts too.
  WriteFile(file, JpegBytes(PageImage(101, 67, 2), 75));
  QProcess process;
  process.start(djpeg, {QStringLiteral("-ppm"), file});
  ASSERT_TRUE(process.waitForFinished(10000));
  const QByteArray ppm = process.readAllStandardOutput();
  const QByteArray header = "P6\n101 67\n255\n";
  // This must hold before the header is cut off by its length. After it, a binary PPM has three
  // bytes a pixel, rows from the top and no padding, the same layout as the decoded pixels.
  ASSERT_TRUE(ppm.startsWith(header));
  const TRgbImage decoded = LoadImageFile(file);
  // Compared byte for byte, so a different inverse transform or a simpler chroma upsampling would
  // fail here even if the picture looked the same.
  EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(decoded.pixels.data()),
                       qsizetype(decoded.pixels.size())),
            ppm.mid(header.size()));
}

TEST(Decoders, DamagedFilesAreErrorsNamingFileAndReason) {
  QTemporaryDir dir;
  const QByteArray jpeg = JpegBytes(NoiseImage(64, 64, 3), 90);
  TRgbImage ignored;
  const QByteArray png = PngBytes(NoiseImage(64, 64, 4), TPngKind::Rgb8, ignored);
  const QByteArray tiff = TiffBytes(NoiseImage(64, 64, 4), TTiffKind::Rgb8, ignored);
  QByteArray bmpJpeg = BmpBytes(NoiseImage(8, 8, 4), TBmpKind::Bits8, ignored);
  bmpJpeg[30] = 4; // BI_JPEG
  const QByteArray rle = BmpBytes(NoiseImage(8, 8, 4), TBmpKind::Rle8, ignored);
  QByteArray wideBmp = BmpBytes(NoiseImage(8, 8, 4), TBmpKind::Bits24, ignored);
  // BMP stores the width low byte first, so 0x7530 is written as 0x30 and then 0x75. The pixel
  // data stay those of an 8 pixel wide image; the size has to be refused before they are read.
  wideBmp[18] = char(0x30); // width 30000 = 0x7530
  wideBmp[19] = char(0x75);
  // Bit fields after a header of 44 bytes: the masks would lie beyond the file.
  QByteArray shortMasks(58, '\0');
  shortMasks[0] = 'B';
  shortMasks[1] = 'M';
  // The file header's 14 bytes and the 44 of the info header make 58, the whole file. The fields
  // are little-endian and the buffer starts as zeros, so setting the low byte of each is enough.
  shortMasks[10] = 58; // pixel data offset
  shortMasks[14] = 44; // header size
  shortMasks[18] = 1;  // width
  shortMasks[22] = 1;  // height
  shortMasks[26] = 1;  // planes
  shortMasks[28] = 32; // bits per pixel
  shortMasks[30] = 3;  // BI_BITFIELDS
  // What the operator reads first, in Persian: damaged or cut short, a kind
  // that is not supported, too large; then the library's words.
  const QString damaged = QStringLiteral("آسیب دیده یا ناقص است");
  const QString unsupported =
      QStringLiteral("از نوعی تصویر است که نرم افزار آن را پشتیبانی نمی کند");
  const QString tooLarge = QStringLiteral("بزرگ تر از آن است");
  struct Case {
    const char *name;
    QByteArray bytes;
    // The Persian words that must follow the file name directly. The reason below is looked for
    // separately, in the parentheses after the sentence.
    QString what;
    const char *reason;
  };
  const Case cases[] = {
      {"empty", QByteArray(), damaged, "empty"},
      {"not an image", QByteArray("hello, this is text, not a picture"), unsupported, "not a JPEG"},
      {"truncated jpeg", jpeg.left(jpeg.size() * 3 / 5), damaged, "Premature end of JPEG file"},
      {"corrupt jpeg data", WithStrayMarker(jpeg), damaged, "Corrupt JPEG data"},
      {"lossless jpeg", WithFrameType(jpeg, 0xC3), unsupported, "SOF type 0xc3"},
      {"12-bit jpeg", WithPrecision(jpeg, 12), unsupported, "data precision 12"},
      {"jpeg above the size limit", WithDeclaredWidth(jpeg, 25000), tooLarge, "20000"},
      {"truncated png", png.left(png.size() / 2), damaged, "ends before"},
      {"truncated tiff", tiff.left(tiff.size() / 2), damaged, ""},
      {"bmp holding a JPEG", bmpJpeg, unsupported, "compression"},
      {"truncated run-length bmp", rle.left(rle.size() - 12), damaged, "ends before"},
      {"bmp above the size limit", wideBmp, tooLarge, "20000"},
      {"bmp bit fields after a short header", shortMasks, damaged, "header is incomplete"},
      {"truncated bmp", BmpBytes(NoiseImage(8, 8, 4), TBmpKind::Bits24, ignored).left(100), damaged,
       "ends before"},
  };
  for (const Case &c : cases) {
    // All cases get the extension .jpg, also the PNG, TIFF and BMP ones, so the errors have to
    // come from the content.
    const QString file = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_') + ".jpg");
    WriteFile(file, c.bytes);
    try {
      LoadImageFile(file);
      // Reached only if nothing was thrown. ADD_FAILURE records this without leaving the test, so
      // the remaining cases still run.
      ADD_FAILURE() << c.name << " decoded";
    } catch (const QuillonError &e) {
      // The quoted path and the description are joined into one string, so the test checks their
      // order and not just that both occur somewhere.
      const QString named =
          QStringLiteral("«") + QDir::toNativeSeparators(file) + QStringLiteral("» ") + c.what;
      EXPECT_TRUE(e.message().contains(named)) << c.name << ": " << e.what();
      // The library's words follow the sentence, in parentheses.
      const qsizetype open = e.message().indexOf(QStringLiteral(". ("));
      EXPECT_GT(open, 0) << c.name << ": " << e.what();
      // The search starts at the parenthesis because the file name repeats words of the case:
      // empty.jpg would satisfy the reason "empty" by itself. A reason that is not found gives -1,
      // which is below open.
      EXPECT_GE(e.message().indexOf(QLatin1String(c.reason), open), open)
          << c.name << ": " << e.what();
      EXPECT_TRUE(e.message().endsWith(QLatin1Char(')'))) << c.name << ": " << e.what();
    }
  }
  try {
    // A file that cannot be opened has a sentence of its own, so the operator is not told that the
    // picture is damaged.
    LoadImageFile(dir.filePath("missing.jpg"));
    ADD_FAILURE() << "a missing file decoded";
  } catch (const QuillonError &e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("خوانده نمی شود"))) << e.what();
  }
}

TEST(Decoders, CameraDataFromJpegPngAndTiff) {
  QTemporaryDir dir;
  const TRgbImage source = NoiseImage(16, 12, 9);
  TRgbImage ignored;
  const std::pair<const char *, QByteArray> files[] = {
      {"camera.jpg", JpegBytes(source)},
      {"camera.png", PngBytes(source, TPngKind::Rgb8, ignored)},
      {"camera.tif", TiffBytes(source, TTiffKind::Rgb8, ignored)},
  };
  for (const auto &[name, bytes] : files) {
    const QString file = dir.filePath(QLatin1String(name));
    WriteFile(file, bytes);
    // AddExif changes the file on disk, so the bytes are read back afterwards instead of using
    // those from the encoder.
    AddExif(file, {"NIKON CORPORATION", "NIKON D750", "2024:03:01 10:20:30", 0, false});
    const QByteArray stored = ReadFile(file);
    // Read gets the whole file and has to find the camera data itself, whether the container is
    // JPEG, PNG or TIFF.
    const TExifBlock exif =
        TExifBlock::Read(reinterpret_cast<const uint8_t *>(stored.data()), size_t(stored.size()));
    EXPECT_EQ(exif.Make(), "NIKON CORPORATION") << name;
    EXPECT_EQ(exif.Model(), "NIKON D750") << name;
    EXPECT_EQ(exif.DateTimeOriginal(), "2024:03:01 10:20:30") << name;
  }
  const QByteArray plain = JpegBytes(source);
  const TExifBlock none =
      TExifBlock::Read(reinterpret_cast<const uint8_t *>(plain.data()), size_t(plain.size()));
  // A picture without camera data is no error: the block is empty and both names are empty
  // strings, so joining them leaves just the comma.
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(none.Make() + ',' + none.Model(), ",");
}
