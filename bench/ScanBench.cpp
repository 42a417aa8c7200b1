// Times page processing of the TIFF kinds book scanners write (16-bit colour
// and grey, palette, CMYK, alpha; in strips, in one strip, in tiles) against
// the same pixels as 8-bit RGB in strips, and prints the memory each page is
// estimated to take against the page memory budget, per pixel.
//
//   scan_bench [--width W] [--runs N] [--keep]
//
// A W x (W * 2 / 3) register page (default 6000 wide, 24 megapixels), each file
// processed N times (default 5) with every switch on, the median of the
// processor time taken, so that the load of the machine weighs little. The
// memory is the estimate without the file's own bytes (read whole, whatever
// its kind) and with them.

#include "../tests/imaging/RegisterPages.h"

#include "core/Keys.h"
#include "imaging/ByteBuffer.h"
#include "imaging/ImageDecoders.h"
#include "imaging/ImageFile.h"
#include "imaging/PageWriter.h"
#include "imaging/TImPro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <time.h>

namespace {
enum class TKind { Rgb8, Rgb16, Gray16, Palette8, Cmyk8, Rgba8 };

struct TVariant {
  const char *name;
  TKind kind;
  enum { Strips, OneStrip, Tiles } layout;
  bool lzw = false; // else deflate
};

// The samples of one row of the page in that kind.
void StoredRow(const uint8_t *rgb, int width, TKind kind, std::vector<uint8_t> &out) {
  out.clear();
  const auto put16 = [&](unsigned v) {
    const uint16_t sample = uint16_t(v * 257 + (v < 255 ? 37 : 0));
    const size_t at = out.size();
    out.resize(at + 2);
    std::memcpy(out.data() + at, &sample, 2);
  };
  for (int x = 0; x < width; ++x, rgb += 3) {
    const unsigned grey = (21 * rgb[0] + 71 * rgb[1] + 8 * rgb[2]) / 100;
    switch (kind) {
    case TKind::Rgb8: out.insert(out.end(), rgb, rgb + 3); break;
    case TKind::Rgb16:
      for (int c = 0; c < 3; ++c)
        put16(rgb[c]);
      break;
    case TKind::Gray16: put16(grey); break;
    case TKind::Palette8: out.push_back(uint8_t(grey)); break;
    case TKind::Cmyk8:
      for (int c = 0; c < 3; ++c)
        out.push_back(uint8_t(255 - rgb[c]));
      out.push_back(0);
      break;
    case TKind::Rgba8:
      out.insert(out.end(), rgb, rgb + 3);
      out.push_back(255);
      break;
    }
  }
}

void WriteTiff(const QString &fileName, const TRgbImage &page, const TVariant &v) {
  TIFF *tif = TIFFOpen(QFile::encodeName(fileName).constData(), "w");
  if (!tif)
    qFatal("cannot write %s", qPrintable(fileName));
  const bool wide = v.kind == TKind::Rgb16 || v.kind == TKind::Gray16;
  const int samples = v.kind == TKind::Gray16 || v.kind == TKind::Palette8 ? 1
                      : v.kind == TKind::Cmyk8 || v.kind == TKind::Rgba8   ? 4
                                                                           : 3;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, wide ? 16 : 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (v.lzw) {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  } else {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
  }
  switch (v.kind) {
  case TKind::Gray16: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK); break;
  case TKind::Palette8: {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    std::vector<uint16_t> map(256);
    for (int i = 0; i < 256; ++i)
      map[size_t(i)] = uint16_t(i * 257);
    TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    break;
  }
  case TKind::Cmyk8: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED); break;
  case TKind::Rgba8: {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    break;
  }
  default: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB); break;
  }
  std::vector<uint8_t> row;
  if (v.layout == TVariant::Tiles) {
    constexpr int kTile = 256;
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(kTile));
    TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(kTile));
    const size_t pixelBytes = size_t(samples) * (wide ? 2 : 1);
    std::vector<uint8_t> band(size_t(page.width) * pixelBytes * kTile);
    std::vector<uint8_t> tile(size_t(kTile) * kTile * pixelBytes);
    for (int top = 0; top < page.height; top += kTile) {
      std::fill(band.begin(), band.end(), 0);
      for (int r = 0; r < kTile && top + r < page.height; ++r) {
        StoredRow(page.row(top + r), page.width, v.kind, row);
        std::copy(row.begin(), row.end(), band.begin() + ptrdiff_t(r * row.size()));
      }
      for (int left = 0; left < page.width; left += kTile) {
        std::fill(tile.begin(), tile.end(), 0);
        const size_t across = size_t(std::min(kTile, page.width - left)) * pixelBytes;
        for (int r = 0; r < kTile; ++r)
          std::memcpy(tile.data() + size_t(r) * kTile * pixelBytes,
                      band.data() + (size_t(r) * size_t(page.width) + size_t(left)) * pixelBytes,
                      across);
        TIFFWriteTile(tif, tile.data(), uint32_t(left), uint32_t(top), 0, 0);
      }
    }
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                 v.layout == TVariant::OneStrip ? uint32_t(page.height) : uint32_t(16));
    for (int y = 0; y < page.height; ++y) {
      StoredRow(page.row(y), page.width, v.kind, row);
      TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
  }
  TIFFClose(tif);
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec / 1e9;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The processor time of decoding alone. libtiff inflates a whole deflated
// strip or tile at once with libdeflate, but a strip read a scanline at a time
// with zlib, two to three times slower. A page stored in one strip is read a
// scanline at a time, within the memory of an 8-bit page; so deflate makes it
// slower than the same pixels in strips, while LZW, which libtiff decodes
// alike either way, shows what reading by scanlines itself costs.
double DecodeSeconds(const QString &file, int runs) {
  TByteBuffer bytes, pageBuffer, band;
  const size_t size = ReadWholeFile(file, bytes);
  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) {
    TPageWriter writer(pageBuffer, band, true);
    const double start = ThreadSeconds();
    DecodeImage(bytes.data(), size, writer);
    seconds.push_back(ThreadSeconds() - start);
  }
  return Median(seconds);
}

// The memory the page is estimated to take, as the budget sees it, and the
// file's share of it.
std::pair<size_t, size_t> EstimatedBytes(const QString &file) {
  TByteBuffer bytes, page, band;
  const size_t size = ReadWholeFile(file, bytes);
  TPageWriter writer(page, band, true);
  writer.ExpectEncoding();
  writer.CountAlso(bytes.capacity());
  DecodeImage(bytes.data(), size, writer);
  return {writer.neededBytes(), bytes.capacity()};
}
} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  int width = 6000, runs = 5;
  bool keep = false;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--width") && i + 1 < args.size())
      width = std::max(600, args[++i].toInt());
    else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
      runs = std::max(1, args[++i].toInt());
    else if (args[i] == QLatin1String("--keep"))
      keep = true;
  }
  QTemporaryDir dir;
  dir.setAutoRemove(!keep);
  const int height = width * 2 / 3;
  std::printf("generating a %d x %d register page in %s\n", width, height, qPrintable(dir.path()));
  std::fflush(stdout);
  TShot shot;
  shot.fill = 0.92;
  const TRgbImage page = RegisterPagePhoto(4, 9, shot, width, height);

  const TVariant variants[] = {
      {"rgb 8-bit, strips", TKind::Rgb8, TVariant::Strips},
      {"rgb 16-bit, strips", TKind::Rgb16, TVariant::Strips},
      {"rgb 16-bit, one strip", TKind::Rgb16, TVariant::OneStrip},
      {"rgb 16-bit, tiles", TKind::Rgb16, TVariant::Tiles},
      {"grey 16-bit, one strip", TKind::Gray16, TVariant::OneStrip},
      {"palette, one strip", TKind::Palette8, TVariant::OneStrip},
      {"cmyk, one strip", TKind::Cmyk8, TVariant::OneStrip},
      {"rgba, one strip", TKind::Rgba8, TVariant::OneStrip},
      {"rgb 16-bit, LZW strips", TKind::Rgb16, TVariant::Strips, true},
      {"rgb 16-bit, LZW one strip", TKind::Rgb16, TVariant::OneStrip, true},
  };
  TImPro engine;
  engine.CheckColorDepth = engine.CheckLightness = engine.CheclBluriness = true;
  engine.AutoCrop = engine.AutoRotate = engine.DoResize = true;
  engine.MakeFingerprint = true;
  const double pixels = double(width) * height;
  std::vector<double> times;
  std::printf("%-24s %9s %9s %9s %16s %10s\n", "file", "seconds", "vs 8-bit", "decoding",
              "bytes a pixel:", "with file");
  for (const TVariant &v : variants) {
    const QString file = dir.filePath(QStringLiteral("%1.tif").arg(times.size()));
    WriteTiff(file, page, v);
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
      const double start = ThreadSeconds();
      engine.ProcessImage(file, dir.filePath(QStringLiteral("out.jpg")), "0012345678",
                          TKeys::Defaults());
      seconds.push_back(ThreadSeconds() - start);
    }
    times.push_back(Median(seconds));
    const auto [estimate, fileBytes] = EstimatedBytes(file);
    std::printf("%-24s %9.3f %9.2f %9.3f %16.2f %10.2f\n", v.name, times.back(),
                times.back() / times[0], DecodeSeconds(file, runs),
                double(estimate - fileBytes) / pixels, double(estimate) / pixels);
    std::fflush(stdout);
  }
  std::printf("16-bit one strip against 16-bit strips, LZW: %.2f, deflate: %.2f (target at most "
              "1.3)\n",
              times[9] / times[8], times[2] / times[1]);
  std::printf("16-bit one strip against 8-bit strips, deflate: %.2f\n", times[2] / times[0]);
  return 0;
}
