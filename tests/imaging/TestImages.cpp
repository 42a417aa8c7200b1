#include "TestImages.h"

#include "imaging/ByteBuffer.h"
#include "imaging/JpegWriter.h"

#include <QFile>

#include "imaging/Exiv2Compat.h"
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace {
// A xorshift step. Zero would map to zero for ever, so callers start from seed | 1; seeds 2 and 3
// therefore give the same sequence.
uint32_t Next(uint32_t &state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Low byte first on any machine, as BMP headers need.
void Put16(QByteArray &out, uint16_t v) {
  out.append(char(v & 0xFF));
  out.append(char(v >> 8));
}
void Put32(QByteArray &out, uint32_t v) {
  Put16(out, uint16_t(v & 0xFFFF));
  Put16(out, uint16_t(v >> 16));
}

uint8_t Grey(const uint8_t *p) {
  return uint8_t((p[0] + p[1] + p[2]) / 3);
}
// Comparing the sum avoids the rounding of a mean: 127 + 128 + 128 = 383 is still black, 384 is
// white.
bool IsWhite(const uint8_t *p) {
  return p[0] + p[1] + p[2] >= 3 * 128;
}

} // namespace

TRgbImage FilledImage(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  TRgbImage image(width, height);
  FillRect(image, 0, 0, width, height, r, g, b);
  return image;
}

// Parts outside the image are dropped without moving the rest: x = -2 with w = 5 fills columns 0
// to 2.
void FillRect(TRgbImage &image, int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  for (int yy = std::max(y, 0); yy < std::min(y + h, image.height); ++yy)
    for (int xx = std::max(x, 0); xx < std::min(x + w, image.width); ++xx) {
      uint8_t *p = image.pixel(xx, yy);
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
}

TRgbImage NoiseImage(int width, int height, uint32_t seed) {
  TRgbImage image(width, height);
  uint32_t state = seed | 1;
  for (uint8_t &v : image.pixels)
    v = uint8_t(Next(state) >> 24);
  return image;
}

TRgbImage PageImage(int width, int height, uint32_t seed) {
  TRgbImage image(width, height);
  uint32_t state = seed | 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t *p = image.pixel(x, y);
      // The noise is drawn for stroke pixels too, so the strokes do not shift the sequence of the
      // paper around them. Paper brightens from 200 at the left to nearly 240 at the right, less 0
      // to 8.
      const int light = 200 + 40 * x / std::max(width, 1) - int(Next(state) % 9);
      const bool stroke =
          (y / 6) % 4 == 1 && ((x / 3) % 7) < 5 && x > width / 10 && x < width * 9 / 10;
      // Ink fills one band of 6 rows in four, in dashes of 15 pixels with gaps of 6, and leaves a
      // tenth of the width free on either side.
      const int v = stroke ? 40 : light;
      p[0] = uint8_t(std::clamp(v, 0, 255));
      p[1] = uint8_t(std::clamp(v - 8, 0, 255));
      p[2] = uint8_t(std::clamp(v - 20, 0, 255));
    }
  return image;
}

QByteArray JpegBytes(const TRgbImage &image, int quality, const QByteArray &app1) {
  TByteBuffer out;
  TJpegSettings settings;
  settings.quality = quality;
  settings.optimizeHuffman = false;
  settings.app1 = app1;
  // The encoded length is the returned size, and just that many bytes are taken from the buffer.
  const size_t size = EncodeJpeg(image.view(), settings, out);
  return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(size));
}

namespace {
// Libpng hands over the file in pieces, so each is appended. The pointer is the one given to
// png_set_write_fn.
void WritePngRows(png_structp png, png_bytep data, png_size_t length) {
  static_cast<QByteArray *>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char *>(data), qsizetype(length));
}
// Nothing needs flushing in memory, but a null function would make libpng fall back on its own,
// which expects a FILE.
void FlushPng(png_structp) {}
} // namespace

// All rows are packed first and written in one go, as png_write_png wants the complete set of row
// pointers. The packing switch and the header switch below must agree for each kind.
QByteArray PngBytes(const TRgbImage &image, TPngKind kind, TRgbImage &expected) {
  const int w = image.width, h = image.height;
  expected = TRgbImage(w, h);
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Libpng reports errors by jumping back to this point, where they become an exception.
  if (setjmp(png_jmpbuf(png)))
    throw std::runtime_error("png write failed");
  png_set_write_fn(png, &out, WritePngRows, FlushPng);
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h));
  int colorType = PNG_COLOR_TYPE_RGB, bitDepth = 8;
  int interlace = PNG_INTERLACE_NONE;
  std::vector<png_color> palette;
  std::map<uint32_t, int> paletteIndex;
  for (int y = 0; y < h; ++y) {
    std::vector<uint8_t> &row = rows[size_t(y)];
    for (int x = 0; x < w; ++x) {
      const uint8_t *p = image.pixel(x, y);
      uint8_t *e = expected.pixel(x, y);
      switch (kind) {
      case TPngKind::Rgb8:
      case TPngKind::Rgb8Interlaced:
        row.insert(row.end(), p, p + 3);
        std::copy(p, p + 3, e);
        break;
      case TPngKind::Gray16: {
        const uint8_t g = Grey(p);
        row.push_back(g); // 16-bit big-endian g * 257
        row.push_back(g);
        // Both bytes of the sample are g, so scaling to 8 bits and taking the high byte give the
        // same result.
        e[0] = e[1] = e[2] = g;
        break;
      }
      case TPngKind::Palette8: {
        // Colours get their index in order of first appearance. The index is stored in one byte,
        // so the picture may hold at most 256 different colours.
        const uint32_t key = uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
        auto it = paletteIndex.find(key);
        if (it == paletteIndex.end()) {
          it = paletteIndex.emplace(key, int(palette.size())).first;
          palette.push_back({p[0], p[1], p[2]});
        }
        row.push_back(uint8_t(it->second));
        std::copy(p, p + 3, e);
        break;
      }
      case TPngKind::Gray1:
        // Every eighth pixel opens a new byte, and the leftmost pixel takes the highest bit. In
        // grey PNG a set bit is white.
        if (x % 8 == 0)
          row.push_back(0);
        if (IsWhite(p))
          row.back() |= uint8_t(0x80 >> (x % 8));
        e[0] = e[1] = e[2] = IsWhite(p) ? 255 : 0;
        break;
      case TPngKind::RgbaOverWhite: {
        // Alpha rises from 0 in the first column to 255 in the last. A picture one pixel wide
        // divides by 1 and stays fully transparent.
        const uint8_t alpha = uint8_t((x * 255) / std::max(w - 1, 1));
        row.insert(row.end(), p, p + 3);
        row.push_back(alpha);
        // The colour is laid over white, and 127 rounds the division: 100 with alpha 51 gives
        // (5100 + 52020 + 127) / 255 = 224.
        for (int c = 0; c < 3; ++c)
          e[c] = uint8_t((p[c] * alpha + 255 * (255 - alpha) + 127) / 255);
        break;
      }
      }
    }
  }
  switch (kind) {
  case TPngKind::Rgb8Interlaced: interlace = PNG_INTERLACE_ADAM7; break;
  case TPngKind::Gray16:
    colorType = PNG_COLOR_TYPE_GRAY;
    bitDepth = 16;
    break;
  case TPngKind::Palette8: colorType = PNG_COLOR_TYPE_PALETTE; break;
  case TPngKind::Gray1:
    colorType = PNG_COLOR_TYPE_GRAY;
    bitDepth = 1;
    break;
  case TPngKind::RgbaOverWhite: colorType = PNG_COLOR_TYPE_RGB_ALPHA; break;
  default: break;
  }
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), bitDepth, colorType, interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colorType == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
  // These pointers lead into `rows`, which must not change until the file is written.
  std::vector<png_bytep> pointers;
  for (auto &row : rows)
    pointers.push_back(row.data());
  png_set_rows(png, info, pointers.data());
  // No transform is applied, so the samples must already have PNG's byte and bit order.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

QByteArray TiffBytes(const TRgbImage &image, TTiffKind kind, TRgbImage &expected,
                     bool oneDeflateStrip) {
  TTiffLayout layout;
  layout.oneDeflateStrip = oneDeflateStrip;
  return TiffBytes(image, kind, expected, layout);
}

namespace {
// The stored samples of one row of a TIFF of that kind, and the row as it
// is to be decoded.
struct TTiffSamples {
  int bits = 8;
  int samples = 3;
  uint16_t photometric = PHOTOMETRIC_RGB;
};

// The layout given here goes into the TIFF tags, so it must match what TiffRow packs for the same
// kind.
TTiffSamples SamplesOf(TTiffKind kind) {
  switch (kind) {
  case TTiffKind::Rgb8: return {8, 3, PHOTOMETRIC_RGB};
  case TTiffKind::Gray8: return {8, 1, PHOTOMETRIC_MINISBLACK};
  case TTiffKind::MinIsWhite1: return {1, 1, PHOTOMETRIC_MINISWHITE};
  case TTiffKind::Rgb16: return {16, 3, PHOTOMETRIC_RGB};
  case TTiffKind::Gray16: return {16, 1, PHOTOMETRIC_MINISBLACK};
  case TTiffKind::Palette8: return {8, 1, PHOTOMETRIC_PALETTE};
  case TTiffKind::Palette4: return {4, 1, PHOTOMETRIC_PALETTE};
  case TTiffKind::Cmyk8: return {8, 4, PHOTOMETRIC_SEPARATED};
  case TTiffKind::Rgba8: return {8, 4, PHOTOMETRIC_RGB};
  case TTiffKind::Rgba16Premultiplied: return {16, 4, PHOTOMETRIC_RGB};
  }
  return {};
}

// Palette entry i, as 16-bit colour map values.
uint16_t PaletteRed(int i) {
  // Red rises, green falls and blue rises at half the pace, so exchanged channels show up in a
  // comparison.
  return uint16_t(i * 257);
}
uint16_t PaletteGreen(int i) {
  return uint16_t((255 - i) * 257);
}
uint16_t PaletteBlue(int i) {
  // The extra 100 is less than half of 257, so rounding to 8 bits still gives i / 2.
  return uint16_t((i / 2) * 257 + 100);
}

// Libtiff takes 16-bit samples in the machine's own byte order, unlike the PNG rows, which are
// packed high byte first.
void Put16Native(std::vector<uint8_t> &row, uint16_t v) {
  const size_t at = row.size();
  row.resize(at + 2);
  std::memcpy(row.data() + at, &v, 2);
}

// Packs one row with its samples interleaved and writes the matching decoded pixels to `expected`,
// which moves on by three bytes per pixel.
std::vector<uint8_t> TiffRow(const TRgbImage &image, int y, TTiffKind kind, uint8_t *expected) {
  const int w = image.width;
  std::vector<uint8_t> row;
  // Kinds below 8 bits are set bit by bit into existing bytes, so the row starts zeroed at its
  // full length, rounded up: 5 pixels of 4 bits take 3 bytes.
  if (kind == TTiffKind::MinIsWhite1 || kind == TTiffKind::Palette4)
    row.assign(size_t(w * SamplesOf(kind).bits + 7) / 8, 0);
  for (int x = 0; x < w; ++x, expected += 3) {
    const uint8_t *p = image.pixel(x, y);
    // Low bits that a 16-bit sample rounds away.
    const uint16_t fine = uint16_t((x * 7 + y * 3) % 120);
    switch (kind) {
    case TTiffKind::Rgb8:
      row.insert(row.end(), p, p + 3);
      std::copy(p, p + 3, expected);
      break;
    case TTiffKind::Gray8:
      row.push_back(Grey(p));
      expected[0] = expected[1] = expected[2] = Grey(p);
      break;
    case TTiffKind::MinIsWhite1:
      // A set bit is black.
      if (!IsWhite(p))
        row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      expected[0] = expected[1] = expected[2] = IsWhite(p) ? 255 : 0;
      break;
    case TTiffKind::Rgb16:
      for (int c = 0; c < 3; ++c)
        Put16Native(row, uint16_t(std::min(65535, p[c] * 257 + fine)));
      // The added low part is at most 119, below half of 257, so the nearest 8-bit value is still
      // p. The high byte alone may be one too large: 200 * 257 + 100 = 51500 has the high byte
      // 201.
      std::copy(p, p + 3, expected);
      break;
    case TTiffKind::Gray16:
      Put16Native(row, uint16_t(std::min(65535, Grey(p) * 257 + fine)));
      expected[0] = expected[1] = expected[2] = Grey(p);
      break;
    case TTiffKind::Palette8:
    case TTiffKind::Palette4: {
      // Four-bit pixels keep the upper half of the grey value, so the index stays within 0 to 15.
      const int index = kind == TTiffKind::Palette8 ? Grey(p) : Grey(p) >> 4;
      // In a byte shared by two pixels, the left one takes the high half.
      if (kind == TTiffKind::Palette8)
        row.push_back(uint8_t(index));
      else
        row[size_t(x / 2)] |= uint8_t(x % 2 ? index : index << 4);
      // The expected colour comes from the palette and not from the picture: index 200 decodes to
      // 200, 55, 100.
      expected[0] = uint8_t(PaletteRed(index) / 257);
      expected[1] = uint8_t(PaletteGreen(index) / 257);
      expected[2] = uint8_t((PaletteBlue(index) + 128) / 257);
      break;
    }
    case TTiffKind::Cmyk8: {
      // Black cycles through 0, 40 and 80. It dims the light left by the other inks: 200 with k =
      // 40 becomes (200 * 215 + 127) / 255 = 169.
      const uint8_t k = uint8_t((x + y) % 3 * 40);
      for (int c = 0; c < 3; ++c) {
        row.push_back(uint8_t(255 - p[c]));
        expected[c] = uint8_t((p[c] * (255 - k) + 127) / 255);
      }
      row.push_back(k);
      break;
    }
    case TTiffKind::Rgba8: {
      const uint8_t alpha = uint8_t((x * 255) / std::max(w - 1, 1));
      row.insert(row.end(), p, p + 3);
      row.push_back(alpha);
      for (int c = 0; c < 3; ++c)
        expected[c] = uint8_t((p[c] * alpha + 255 * (255 - alpha) + 127) / 255);
      break;
    }
    case TTiffKind::Rgba16Premultiplied: {
      // Alpha grows from the top row to the bottom one here, while the other RGBA kinds vary it
      // along the row.
      const uint8_t alpha = uint8_t((y * 255) / std::max(image.height - 1, 1));
      for (int c = 0; c < 3; ++c) {
        // The stored colour already contains its alpha, so blending over white only adds 255 -
        // alpha: 200 with alpha 51 is stored as 40 and shown as 244.
        const uint8_t premultiplied = uint8_t(p[c] * alpha / 255);
        Put16Native(row, uint16_t(premultiplied * 257));
        expected[c] = uint8_t(std::min(255, premultiplied + 255 - alpha));
      }
      Put16Native(row, uint16_t(alpha * 257));
      break;
    }
    }
  }
  return row;
}
} // namespace

QByteArray TiffBytes(const TRgbImage &image, TTiffKind kind, TRgbImage &expected,
                     const TTiffLayout &layout) {
  const int w = image.width, h = image.height;
  const TTiffSamples samples = SamplesOf(kind);
  expected = TRgbImage(w, h);
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < h; ++y)
    rows.push_back(TiffRow(image, y, kind, expected.row(y)));

  char name[] = "/tmp/quillon-tiff-XXXXXX";
  // The call puts a unique name into the array and creates the file. The descriptor is closed
  // because libtiff opens the file again by name.
  const int fd = mkstemp(name);
  close(fd);
  TIFF *tif = TIFFOpen(name, "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(samples.bits));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples.samples));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
               layout.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  if (layout.orientation)
    TIFFSetField(tif, TIFFTAG_ORIENTATION, layout.orientation);
  // The extra sample must be declared, with its kind, for a reader to know whether colours were
  // already multiplied by alpha.
  if (kind == TTiffKind::Rgba8 || kind == TTiffKind::Rgba16Premultiplied) {
    const uint16_t extra =
        kind == TTiffKind::Rgba8 ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (samples.photometric == PHOTOMETRIC_PALETTE) {
    std::vector<uint16_t> red, green, blue;
    // A colour map needs an entry for every possible index: 16 for 4 bits, 256 for 8.
    for (int i = 0; i < (1 << samples.bits); ++i) {
      red.push_back(PaletteRed(i));
      green.push_back(PaletteGreen(i));
      blue.push_back(PaletteBlue(i));
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  const bool deflate = layout.oneDeflateStrip || layout.tiled;
  TIFFSetField(tif, TIFFTAG_COMPRESSION, deflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
  // These values replace the compression and colour tags set above. The compression comes first
  // because it makes the JPEG tags known to libtiff. The RGB mode lets it take RGB rows and
  // convert them to YCbCr itself. JPEG is lossy, so `expected` is then only approximate.
  if (layout.jpeg) {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
  }

  // A plane holds one sample of every pixel; contiguous rows are one plane.
  const int planes = layout.separate ? samples.samples : 1;
  // This is used for separate planes only, which need samples of whole bytes.
  const size_t sampleBytes = size_t(samples.bits) / 8;
  // Contiguous rows are returned as packed. For separate planes one sample is picked from each
  // pixel, so plane 1 of an RGB row holds just its green values.
  const auto planeRow = [&](int y, int plane) {
    if (!layout.separate)
      return rows[size_t(y)];
    std::vector<uint8_t> out;
    for (int x = 0; x < w; ++x) {
      const uint8_t *at = rows[size_t(y)].data() +
                          (size_t(x) * size_t(samples.samples) + size_t(plane)) * sampleBytes;
      out.insert(out.end(), at, at + sampleBytes);
    }
    return out;
  };
  if (layout.tiled) {
    // TIFF requires tile sides to be multiples of 16.
    constexpr int kTile = 16;
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(kTile));
    TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(kTile));
    const int perPixel = samples.bits * (layout.separate ? 1 : samples.samples);
    const size_t tileRow = size_t(kTile * perPixel + 7) / 8;
    for (int plane = 0; plane < planes; ++plane)
      for (int ty = 0; ty < h; ty += kTile)
        for (int tx = 0; tx < w; tx += kTile) {
          // Tiles have full size even at the right and bottom edges; what lies beyond the picture
          // stays zero.
          std::vector<uint8_t> tile(tileRow * kTile, 0);
          for (int r = 0; r < kTile && ty + r < h; ++r) {
            const std::vector<uint8_t> row = planeRow(ty + r, plane);
            // Tiles start at multiples of 16 pixels, so the offset falls on a whole byte even with
            // 1 bit per pixel.
            const size_t from = size_t(tx) * size_t(perPixel) / 8;
            // For an RGB row 20 pixels wide, the second tile copies 4 pixels, 12 bytes of its 48.
            const size_t length =
                std::min(tileRow, (size_t(std::min(kTile, w - tx) * perPixel) + 7) / 8);
            std::copy_n(row.data() + from, length, tile.data() + size_t(r) * tileRow);
          }
          TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(plane));
        }
  } else {
    // JPEG strips hold whole blocks of 16 rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                 layout.oneDeflateStrip ? uint32_t(h) : uint32_t(layout.jpeg ? 16 : 3));
    // Each plane is written completely, top to bottom, before the next, since compressed strips
    // are filled in sequence.
    for (int plane = 0; plane < planes; ++plane)
      for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row = planeRow(y, plane);
        TIFFWriteScanline(tif, row.data(), uint32_t(y), uint16_t(plane));
      }
  }
  // Closing writes out what is still buffered and the directory, so it must come before the file
  // is read back.
  TIFFClose(tif);
  const QByteArray bytes = ReadFile(QString::fromLatin1(name));
  std::remove(name);
  return bytes;
}

namespace {
// Runs of one index (RLE8) or of one repeated nibble (RLE4), literal stretches
// of three pixels or more where values change, padded to whole words.
void RunLengthRow(const std::vector<int> &indices, int bits, QByteArray &out) {
  // The indices 5 5 5 5 7 8 9 at 8 bits become 04 05 for the run, then 00 03 07 08 09 00 for the
  // literal stretch and its padding.
  const size_t n = indices.size();
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 255 && indices[i + run] == indices[i])
      ++run;
    // The last one or two pixels are written as runs as well, because a literal stretch needs at
    // least three.
    if (run >= 3 || n - i < 3) {
      const int v = indices[i];
      out.append(char(run)).append(char(bits == 8 ? v : v << 4 | v));
      i += run;
      continue;
    }
    // At least one pixel is always taken here, since a run of three at i was handled above; the
    // outer loop therefore moves on each time.
    size_t literal = 0; // up to the next run of three
    while (i + literal < n && literal < 254 &&
           !(i + literal + 2 < n && indices[i + literal] == indices[i + literal + 1] &&
             indices[i + literal] == indices[i + literal + 2]))
      ++literal;
    // After a zero byte, the counts 1 and 2 mean end of picture and move, so one or two pixels go
    // out as runs of length one.
    if (literal < 3) {
      for (size_t k = 0; k < literal; ++k)
        out.append(char(1)).append(char(bits == 8 ? indices[i + k] : indices[i + k] << 4));
      i += literal;
      continue;
    }
    out.append(char(0)).append(char(literal));
    QByteArray packed;
    for (size_t k = 0; k < literal; ++k) {
      // Four-bit literals put two pixels in a byte, the first in the high half.
      if (bits == 8)
        packed.append(char(indices[i + k]));
      else if (k % 2 == 0)
        packed.append(char(indices[i + k] << 4));
      else
        packed[packed.size() - 1] = char(uint8_t(packed.back()) | indices[i + k]);
    }
    if (packed.size() % 2)
      packed.append('\0');
    out.append(packed);
    i += literal;
  }
}
} // namespace

// Builds the whole file by hand: each row is packed and its indices kept, the data are ordered or
// run-length coded, and the headers come last because they need the data size.
QByteArray BmpBytes(const TRgbImage &image, TBmpKind kind, TRgbImage &expected) {
  const int w = image.width, h = image.height;
  const bool rle = kind == TBmpKind::Rle8 || kind == TBmpKind::Rle4;
  int bits = 24;
  switch (kind) {
  case TBmpKind::Bits1: bits = 1; break;
  case TBmpKind::Bits4:
  case TBmpKind::Rle4: bits = 4; break;
  case TBmpKind::Bits8:
  case TBmpKind::Rle8: bits = 8; break;
  case TBmpKind::Bits32: bits = 32; break;
  default: break;
  }
  expected = TRgbImage(w, h);
  // Palettes: black and white for one bit, a grey ramp otherwise.
  const int colors = bits <= 8 ? 1 << bits : 0;
  // BMP rows are padded to whole multiples of 4 bytes: 5 pixels of 24 bits take 16 bytes.
  const int stride = (w * bits + 31) / 32 * 4;
  std::vector<QByteArray> rows(static_cast<size_t>(h));
  std::vector<std::vector<int>> indices(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    QByteArray row(stride, '\0');
    for (int x = 0; x < w; ++x) {
      const uint8_t *p = image.pixel(x, y);
      uint8_t *e = expected.pixel(x, y);
      if (bits <= 8) {
        // Grey 200 at 4 bits gives index 200 * 15 / 255 = 11, which decodes to 11 * 255 / 15 =
        // 187. The palette written below uses the same formula, so the two must change together.
        const int index = bits == 1 ? (IsWhite(p) ? 1 : 0) : Grey(p) * (colors - 1) / 255;
        const uint8_t v = uint8_t(index * 255 / (colors - 1));
        e[0] = e[1] = e[2] = v;
        indices[size_t(y)].push_back(index);
        const int perByte = 8 / bits;
        row[x / perByte] = char(uint8_t(row[x / perByte]) |
                                uint8_t(index << ((perByte - 1 - x % perByte) * bits)));
      } else {
        const int n = bits / 8;
        // BMP stores blue first.
        row[x * n] = char(p[2]);
        row[x * n + 1] = char(p[1]);
        row[x * n + 2] = char(p[0]);
        if (n == 4)
          row[x * n + 3] = char(0x7F); // alpha that must be ignored
        std::copy(p, p + 3, e);
      }
    }
    rows[size_t(y)] = row;
  }
  QByteArray data;
  if (rle) {
    // Bottom row first, each ended by an end of row; with three rows or more,
    // the second row from the top holds its left half only and moves down to
    // the middle of the top row, which holds its right half and ends the
    // picture early.
    for (int i = 0; i < h; ++i) {
      const int y = h - 1 - i;
      std::vector<int> row = indices[size_t(y)];
      const int half = w / 2;
      if (h >= 3 && y == 1) {
        row.resize(size_t(half));
        // Skipped pixels keep index 0, which is black in this palette.
        for (int x = half; x < w; ++x)
          std::fill_n(expected.pixel(x, y), 3, 0);
        RunLengthRow(row, bits, data);
        // The move is 0 pixels to the right and 1 row up, so the next row goes on at column
        // `half`.
        data.append(char(0)).append(char(2)).append(char(0)).append(char(1));
        continue;
      }
      if (h >= 3 && y == 0) {
        row.erase(row.begin(), row.begin() + half);
        for (int x = 0; x < half; ++x)
          std::fill_n(expected.pixel(x, y), 3, 0);
        RunLengthRow(row, bits, data);
        break;
      }
      RunLengthRow(row, bits, data);
      // The top row gets no end of row, as the end of picture that follows the loop closes it.
      if (y > 0)
        data.append(char(0)).append(char(0));
    }
    data.append(char(0)).append(char(1));
  } else {
    for (int i = 0; i < h; ++i)
      data.append(rows[size_t(kind == TBmpKind::Bits24TopDown ? i : h - 1 - i)]);
  }
  // The two headers take 14 and 40 bytes and each colour 4, so pixels of an 8-bit picture start at
  // 1078.
  const uint32_t pixelOffset = uint32_t(14 + 40 + colors * 4);
  QByteArray out("BM");
  Put32(out, pixelOffset + uint32_t(data.size()));
  Put32(out, 0);
  Put32(out, pixelOffset);
  Put32(out, 40);
  Put32(out, uint32_t(w));
  // A negative height tells the reader that the top row comes first, in step with the row order
  // chosen above.
  Put32(out, uint32_t(kind == TBmpKind::Bits24TopDown ? -h : h));
  Put16(out, 1);
  Put16(out, uint16_t(bits));
  Put32(out, kind == TBmpKind::Rle8 ? 1 : kind == TBmpKind::Rle4 ? 2 : 0);
  Put32(out, uint32_t(data.size()));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int i = 0; i < colors; ++i) {
    const uint8_t v = uint8_t(i * 255 / (colors - 1));
    out.append(char(v)).append(char(v)).append(char(v)).append(char(0));
  }
  out.append(data);
  return out;
}

// A short write throws as well, so a test never goes on with a truncated file.
void WriteFile(const QString &fileName, const QByteArray &bytes) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write test file");
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray ReadFile(const QString &fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll();
}

void AddExif(const QString &fileName, const TCameraExif &exif) {
  TExivImagePtr image = Exiv2::ImageFactory::open(fileName.toStdString());
  image->readMetadata();
  Exiv2::ExifData &data = image->exifData();
  if (!exif.make.isEmpty())
    data["Exif.Image.Make"] = exif.make.toStdString();
  if (!exif.model.isEmpty())
    data["Exif.Image.Model"] = exif.model.toStdString();
  if (!exif.dateTimeOriginal.isEmpty())
    data["Exif.Photo.DateTimeOriginal"] = exif.dateTimeOriginal.toStdString();
  if (exif.orientation)
    data["Exif.Image.Orientation"] = exif.orientation;
  if (exif.thumbnail) {
    const QByteArray thumb = JpegBytes(FilledImage(16, 12, 200, 30, 30), 80);
    Exiv2::ExifThumb(data).setJpegThumbnail(reinterpret_cast<const Exiv2::byte *>(thumb.data()),
                                            TExivSize(thumb.size()));
  }
  image->writeMetadata();
}

TRgbImage StoredAs(const TRgbImage &shown, int orientation) {
  // The tag names where stored row 0 and column 0 lie in the picture shown:
  // row 0 at the top (1, 2), the bottom (3, 4), the left (5, 8) or the right
  // (6, 7); column 0 at the left (1, 4), the right (2, 3), the top (5, 6) or
  // the bottom (7, 8).
  const bool rowsAreColumns = orientation >= 5;
  const bool rowFromEnd =
      orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
  const bool columnFromEnd =
      orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
  // For orientation 6, a shown picture of 4 x 3 is stored 3 wide and 4 high, and stored (0, 0)
  // takes the shown top right corner, (3, 0).
  const int lines = rowsAreColumns ? shown.width : shown.height;
  const int along = rowsAreColumns ? shown.height : shown.width;
  TRgbImage stored(along, lines);
  for (int r = 0; r < lines; ++r)
    for (int c = 0; c < along; ++c) {
      const int line = rowFromEnd ? lines - 1 - r : r;
      const int at = columnFromEnd ? along - 1 - c : c;
      const uint8_t *p = rowsAreColumns ? shown.pixel(line, at) : shown.pixel(at, line);
      std::copy(p, p + 3, stored.pixel(c, r));
    }
  return stored;
}

// The new top left pixel is the old bottom left one. Applied to StoredAs with orientation 6, this
// gives the shown picture back.
TRgbImage TurnedClockwise(const TRgbImage &image) {
  TRgbImage turned(image.height, image.width);
  for (int j = 0; j < turned.height; ++j)
    for (int i = 0; i < turned.width; ++i) {
      const uint8_t *p = image.pixel(j, image.height - 1 - i);
      std::copy(p, p + 3, turned.pixel(i, j));
    }
  return turned;
}

int MaxDifference(const TRgbImage &a, const TRgbImage &b) {
  // Pixel values differ by 255 at most, so 1000 fails any sensible tolerance and marks a wrong
  // size.
  if (a.width != b.width || a.height != b.height)
    return 1000;
  int worst = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  return worst;
}

// Drives libjpeg directly for layouts that need its own settings. The input colour space must be
// known before jpeg_set_defaults, and the choices below come after it because it would reset them.
QByteArray JpegBytes(const TRgbImage &image, const TJpegLayout &layout, int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char *out = nullptr;
  unsigned long size = 0;
  // Libjpeg allocates this buffer and may replace it as it grows; the pointer and size are final
  // only after jpeg_finish_compress, and the memory is released with free.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(image.width);
  cinfo.image_height = JDIMENSION(image.height);
  cinfo.input_components = layout.cmyk ? 4 : 3;
  cinfo.in_color_space = layout.cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (layout.cmyk)
    cinfo.write_Adobe_marker = layout.adobeInverted ? TRUE : FALSE;
  if (layout.cmyk && layout.ycck)
    jpeg_set_colorspace(&cinfo, JCS_YCCK);
  // Equal sampling factors keep colour at full resolution; the default halves it in both
  // directions for YCbCr.
  if (layout.fullChroma)
    for (int c = 0; c < cinfo.num_components; ++c)
      cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  if (layout.progressive)
    jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(size_t(image.width) * 4);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t *in = image.row(int(cinfo.next_scanline));
    // Libjpeg's interface asks for a writable pointer, though it only reads the row.
    JSAMPROW rowPointer = const_cast<uint8_t *>(in);
    if (layout.cmyk) {
      // Inks are 255 minus the light; Adobe stores them inverted, that is the light.
      for (int x = 0; x < image.width; ++x)
        for (int c = 0; c < 4; ++c) {
          // The fourth channel has full light, so no black ink is used.
          const uint8_t light = c < 3 ? in[3 * x + c] : 255;
          row[size_t(4 * x + c)] = layout.adobeInverted ? light : uint8_t(255 - light);
        }
      rowPointer = row.data();
    }
    jpeg_write_scanlines(&cinfo, &rowPointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(size));
  std::free(out);
  return bytes;
}

// Works on its own copy of the bytes and changes the declared size only; the compressed picture
// data stay as they were.
QByteArray WithDeclaredSize(QByteArray bytes, uint32_t width, uint32_t height) {
  const auto put16 = [&](qsizetype at, uint32_t v) {
    bytes[at] = char(v >> 8);
    bytes[at + 1] = char(v);
  };
  const auto put32 = [&](qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = char(v >> (24 - 8 * i));
  };
  if (bytes.startsWith("\x89PNG")) {
    // IHDR follows the signature: length, type, width, height, ..., CRC.
    put32(16, width);
    put32(20, height);
    // The checksum covers the chunk's type and its 13 data bytes, 12 to 28, so it is computed
    // after the new size is in place. Without it a reader would reject the header.
    uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype i = 12; i < 29; ++i) {
      crc ^= uint8_t(bytes[i]);
      for (int bit = 0; bit < 8; ++bit)
        crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(29, ~crc);
    return bytes;
  }
  // The frame header: FF Cn, length, precision, height, width.
  for (qsizetype i = 2; i + 9 < bytes.size(); ++i) {
    const uint8_t marker = uint8_t(bytes[i + 1]);
    if (uint8_t(bytes[i]) == 0xFF && marker >= 0xC0 && marker <= 0xC2) {
      put16(i + 5, height);
      put16(i + 7, width);
      return bytes;
    }
  }
  throw std::runtime_error("no frame header");
}

// The text of XPSubject as stored: UTF-16LE up to its terminating zero.
QByteArray XpSubjectOf(const QString &fileName) {
  TExivImagePtr image = Exiv2::ImageFactory::open(fileName.toStdString());
  image->readMetadata();
  const Exiv2::ExifData &exif = image->exifData();
  const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.XPSubject"));
  if (it == exif.end())
    return {};
  std::vector<Exiv2::byte> bytes(size_t(it->size()));
  it->copy(bytes.data(), Exiv2::littleEndian);
  QByteArray text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == 0 && bytes[i + 1] == 0)
      break;
    EXPECT_EQ(bytes[i + 1], 0) << "hexadecimal digits only";
    text.append(char(bytes[i]));
  }
  return text;
}
