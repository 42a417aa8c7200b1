#include "TestImages.h"

#include "core/Keys.h"
#include "core/QuillonError.h"
#include "imaging/ImageFile.h"
#include "imaging/ProcessResult.h"
#include "imaging/TImPro.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "imaging/Exiv2Compat.h"
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <functional>
#include <vector>

namespace {
struct TColour {
  uint8_t r, g, b;
};

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<QByteArray *>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char *>(data), qsizetype(length));
}
void FlushNothing(png_structp) {}

// Index 1 in stripes eight pixels wide, index 0 between them.
bool Stripe(int x, int) {
  return (x / 8) % 2 == 1;
}

// A PNG of one bit a pixel whose palette holds the two colours given (as PngSuite's
// basn3p01 does).
QByteArray OneBitPalettePng(int width, int height, TColour c0, TColour c1) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::vector<uint8_t>> rows(size_t(height),
                                         std::vector<uint8_t>(size_t(width + 7) / 8, 0));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (Stripe(x, y))
        rows[size_t(y)][size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  std::vector<png_bytep> pointers;
  for (auto &row : rows)
    pointers.push_back(row.data());
  png_color palette[2] = {{c0.r, c0.g, c0.b}, {c1.r, c1.g, c1.b}};
  if (setjmp(png_jmpbuf(png)))
    throw std::runtime_error("png write failed");
  png_set_write_fn(png, &out, AppendPng, FlushNothing);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 1, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 2);
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The PNG with a copy of its header chunk put before the chunk at `before`.
QByteArray WithSecondHeader(const QByteArray &png, const char *before) {
  const QByteArray header = png.mid(8, 4 + 4 + 13 + 4); // length, "IHDR", data, CRC
  const qsizetype at = png.indexOf(before) - 4;
  return png.left(at) + header + png.mid(at);
}

void Put16(QByteArray &out, uint16_t v) {
  out.append(char(v & 0xFF)).append(char(v >> 8));
}
void Put32(QByteArray &out, uint32_t v) {
  Put16(out, uint16_t(v & 0xFFFF));
  Put16(out, uint16_t(v >> 16));
}

// A palette BMP of `bits` a pixel. pixels: the stored data (rows bottom up, or
// run-length codes with compression 1); colours: its palette.
QByteArray PaletteBmp(int width, int height, int bits, const std::vector<TColour> &colours,
                      const QByteArray &pixels, uint32_t compression = 0) {
  const uint32_t pixelOffset = uint32_t(14 + 40 + colours.size() * 4);
  QByteArray out("BM");
  Put32(out, pixelOffset + uint32_t(pixels.size()));
  Put32(out, 0);
  Put32(out, pixelOffset);
  Put32(out, 40);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));
  Put16(out, 1);
  Put16(out, uint16_t(bits));
  Put32(out, compression);
  Put32(out, uint32_t(pixels.size()));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, uint32_t(colours.size()));
  Put32(out, 0);
  for (const TColour &c : colours)
    out.append(char(c.b)).append(char(c.g)).append(char(c.r)).append(char(0));
  return out + pixels;
}

// Rows of `bits` a pixel, bottom up, each padded to four bytes, index(x, y) each pixel.
QByteArray PackedRows(int width, int height, int bits,
                      const std::function<unsigned(int, int)> &index) {
  const int stride = (width * bits + 31) / 32 * 4;
  QByteArray data;
  for (int y = height - 1; y >= 0; --y) {
    QByteArray row(stride, '\0');
    const int perByte = 8 / bits;
    for (int x = 0; x < width; ++x)
      row[x / perByte] = char(uint8_t(row[x / perByte]) |
                              uint8_t(index(x, y) << ((perByte - 1 - x % perByte) * bits)));
    data += row;
  }
  return data;
}

TImPro ColourEngine() {
  TImPro engine;
  engine.CheckColorDepth = engine.CheckLightness = engine.CheclBluriness = true;
  engine.AutoCrop = engine.AutoRotate = engine.DoResize = true;
  return engine;
}
} // namespace

// A one-bit picture is shown in its palette's two colours, whatever they are, and its
// colour depth is judged on them: two colours that are not black and white are neither
// archived all white or all black nor taken for a black-and-white page.
TEST(PaletteImages, OneBitPalettesKeepTheirColours) {
  QTemporaryDir dir;
  const int w = 640, h = 480;
  struct Case {
    const char *name;
    QByteArray bytes;
    TColour c0, c1;
    bool colour;
  };
  const TColour yellow{238, 255, 34}, blue{34, 102, 255}, red{200, 30, 30};
  const TColour black{0, 0, 0}, white{255, 255, 255};
  const auto bmp = [&](TColour c0, TColour c1) {
    return PaletteBmp(w, h, 1, {c0, c1},
                      PackedRows(w, h, 1, [](int x, int y) { return Stripe(x, y) ? 1u : 0u; }));
  };
  const Case cases[] = {
      {"png.png", OneBitPalettePng(w, h, yellow, blue), yellow, blue, true},
      {"bmp.bmp", bmp(red, blue), red, blue, true},
      {"light.bmp", bmp(white, yellow), white, yellow, true},
      {"bw.png", OneBitPalettePng(w, h, black, white), black, white, false},
      {"bw.bmp", bmp(white, black), white, black, false},
  };
  for (const Case &c : cases) {
    const QString file = dir.filePath(c.name);
    WriteFile(file, c.bytes);
    const TRgbImage decoded = LoadImageFile(file);
    ASSERT_EQ(decoded.width, w) << c.name;
    for (int y = 0; y < h; y += 37)
      for (int x = 0; x < w; x += 3) {
        const TColour e = Stripe(x, y) ? c.c1 : c.c0;
        const uint8_t *p = decoded.pixel(x, y);
        ASSERT_TRUE(p[0] == e.r && p[1] == e.g && p[2] == e.b) << c.name << " at " << x;
      }
    const TProcessResult r =
        ColourEngine().ProcessImage(file, dir.filePath("out.jpg"), "0012345678", TKeys::Defaults());
    EXPECT_EQ(r.ColorDepth == cdColor, c.colour) << c.name;
  }
}

// What a palette or run-length code does not define is not shown as some colour: such a
// file is refused with a Persian reason naming it, as a damaged file is.
TEST(PaletteImages, UndefinedPixelsAreRefused) {
  QTemporaryDir dir;
  const std::vector<TColour> two = {{10, 10, 10}, {240, 240, 240}};
  const auto rle = [&](QByteArray codes) { return PaletteBmp(4, 2, 8, two, codes, 1); };
  const QByteArray png = OneBitPalettePng(16, 8, {10, 10, 10}, {240, 240, 240});
  struct Case {
    const char *name;
    QByteArray bytes;
    const char *reason;
  };
  const Case cases[] = {
      {"one-bit index beyond a palette of one colour",
       PaletteBmp(8, 2, 1, {{10, 10, 10}}, PackedRows(8, 2, 1, [](int x, int) { return x % 2u; })),
       "beyond its palette"},
      {"eight-bit index beyond a palette of two colours",
       PaletteBmp(4, 2, 8, two, PackedRows(4, 2, 8, [](int x, int) { return x == 3 ? 200u : 1u; })),
       "beyond its palette"},
      {"run-length index beyond the palette",
       rle(QByteArray("\x04\x05\x00\x00\x04\x01\x00\x01", 8)), "beyond its palette"},
      {"a run beyond the end of its row", rle(QByteArray("\x06\x01\x00\x00\x04\x01\x00\x01", 8)),
       "beyond the end of its row"},
      {"a literal beyond the end of its row",
       rle(QByteArray("\x00\x06\x01\x01\x01\x01\x01\x01\x00\x01", 10)),
       "beyond the end of its row"},
      {"a move beyond the right edge", rle(QByteArray("\x00\x02\x09\x00\x00\x01", 6)),
       "beyond the picture"},
      {"a move beyond the last row", rle(QByteArray("\x00\x02\x00\x05\x00\x01", 6)),
       "beyond the picture"},
      {"a PNG with a second header after its pixels", WithSecondHeader(png, "IEND"), "IHDR"},
      {"a PNG with a second header before its pixels", WithSecondHeader(png, "IDAT"), "IHDR"},
  };
  for (const Case &c : cases) {
    const QString file = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_') + ".img");
    WriteFile(file, c.bytes);
    try {
      LoadImageFile(file);
      ADD_FAILURE() << c.name << " decoded";
    } catch (const QuillonError &e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("«") + QDir::toNativeSeparators(file) +
                                       QStringLiteral("» آسیب دیده یا ناقص است")))
          << c.name << ": " << e.what();
      EXPECT_TRUE(e.message().contains(QLatin1String(c.reason))) << c.name << ": " << e.what();
    }
  }
  // The same run-length picture within its bounds is read.
  WriteFile(dir.filePath("sound.bmp"),
            rle(QByteArray("\x04\x01\x00\x00\x02\x00\x02\x01\x00\x01", 10)));
  EXPECT_EQ(LoadImageFile(dir.filePath("sound.bmp")).width, 4);
}

// The archived page describes itself: the size EXIF gives is the page's as written, not
// the source photograph's, and a page from a source without EXIF names a resolution.
TEST(ArchivedPageExif, SizeIsThePagesOwnAndResolutionIsNamed) {
  QTemporaryDir dir;
  TRgbImage photo = PageImage(1000, 700, 21);
  FillRect(photo, 0, 0, 100, 700, 60, 40, 30); // a desk strip the crop takes off
  const QString camera = dir.filePath("camera.jpg");
  WriteFile(camera, JpegBytes(photo, 92));
  AddExif(camera, {"Canon", "Canon EOS 80D", "2025:11:02 09:15:00", 0, false});
  {
    TExivImagePtr image = Exiv2::ImageFactory::open(camera.toStdString());
    image->readMetadata();
    image->exifData()["Exif.Photo.PixelXDimension"] = uint32_t(6000);
    image->exifData()["Exif.Photo.PixelYDimension"] = uint32_t(4000);
    image->exifData()["Exif.Image.XResolution"] = Exiv2::URational(300, 1);
    image->exifData()["Exif.Image.YResolution"] = Exiv2::URational(300, 1);
    image->exifData()["Exif.Image.ResolutionUnit"] = uint16_t(2);
    image->writeMetadata();
  }
  TRgbImage ignored;
  const QString scan = dir.filePath("scan.png");
  WriteFile(scan, PngBytes(PageImage(900, 600, 4), TPngKind::Rgb8, ignored));

  struct Case {
    QString source;
    long resolution;
  };
  for (const Case &c : {Case{camera, 300}, Case{scan, 72}}) {
    const QString target = dir.filePath("page.jpg");
    const TProcessResult r =
        ColourEngine().ProcessImage(c.source, target, "0012345678", TKeys::Defaults());
    const TRgbImage written = LoadImageFile(target);
    EXPECT_EQ(r.cropDone, c.source == camera);
    TExivImagePtr image = Exiv2::ImageFactory::open(target.toStdString());
    image->readMetadata();
    Exiv2::ExifData &exif = image->exifData();
    EXPECT_EQ(ExivInteger(exif["Exif.Photo.PixelXDimension"]), written.width)
        << c.source.toStdString();
    EXPECT_EQ(ExivInteger(exif["Exif.Photo.PixelYDimension"]), written.height)
        << c.source.toStdString();
    EXPECT_EQ(exif["Exif.Image.XResolution"].toRational(), Exiv2::Rational(c.resolution, 1));
    EXPECT_EQ(exif["Exif.Image.YResolution"].toRational(), Exiv2::Rational(c.resolution, 1));
    EXPECT_EQ(ExivInteger(exif["Exif.Image.ResolutionUnit"]), 2);
  }
}

// A source file larger than the page memory budget, which its bytes count against, is
// refused before it is read: a page is never read for gigabytes.
TEST(SourceImageFiles, LargerThanThePageBudgetIsRefusedBeforeItIsRead) {
  QTemporaryDir dir;
  const QString file = dir.filePath("IMG_0001.JPG");
  {
    QFile big(file);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(96) << 20)); // sparse: nothing is written
  }
  TImPro engine = ColourEngine();
  engine.pageMemoryBudget = size_t(64) << 20;
  for (const bool load : {false, true}) {
    try {
      if (load)
        LoadImageFile(file, engine.pageMemoryBudget);
      else
        engine.ProcessImage(file, dir.filePath("out.jpg"), "0012345678", TKeys::Defaults());
      ADD_FAILURE() << "read";
    } catch (const QuillonError &e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("بزرگ تر از آن است"))) << e.what();
      EXPECT_TRUE(e.message().contains(QStringLiteral("64 MiB"))) << e.what();
    }
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("out.jpg")));
}
