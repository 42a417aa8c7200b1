#include "imaging/CodecError.h"
#include "imaging/ImageDecoders.h"
#include "imaging/PageWriter.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {
struct TTiffSource {
  const uint8_t *data;
  toff_t size;
  toff_t position;
  char firstError[512]; // no allocation inside libtiff's C frames
};

TTiffSource &SourceOf(thandle_t handle) {
  return *static_cast<TTiffSource *>(handle);
}

tmsize_t ReadTiff(thandle_t handle, void *out, tmsize_t length) {
  TTiffSource &s = SourceOf(handle);
  const toff_t available = s.position < s.size ? s.size - s.position : 0;
  const toff_t count = std::min<toff_t>(available, static_cast<toff_t>(length));
  std::copy_n(s.data + s.position, count, static_cast<uint8_t *>(out));
  s.position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t WriteTiff(thandle_t, void *, tmsize_t) {
  return 0;
}

toff_t SeekTiff(thandle_t handle, toff_t offset, int whence) {
  TTiffSource &s = SourceOf(handle);
  if (whence == SEEK_CUR)
    offset += s.position;
  else if (whence == SEEK_END)
    offset += s.size;
  s.position = offset;
  return offset;
}

int CloseTiff(thandle_t) {
  return 0;
}
toff_t SizeTiff(thandle_t handle) {
  return SourceOf(handle).size;
}

int MapTiff(thandle_t handle, void **base, toff_t *size) {
  TTiffSource &s = SourceOf(handle);
  *base = const_cast<uint8_t *>(s.data); // opened for reading only
  *size = s.size;
  return 1;
}

void UnmapTiff(thandle_t, void *, toff_t) {}

int OnTiffError(TIFF *, void *user, const char *module, const char *format, va_list args) {
  auto *s = static_cast<TTiffSource *>(user);
  if (s->firstError[0] == 0)
    std::vsnprintf(s->firstError, sizeof s->firstError, format, args);
  return 1;
}

int OnTiffWarning(TIFF *, void *, const char *, const char *, va_list) {
  return 1;
}

struct TTiffFile {
  TIFF *tif = nullptr;
  TIFFRGBAImage image{};
  bool begun = false;
  std::vector<uint8_t> line;
  ~TTiffFile() {
    if (begun)
      TIFFRGBAImageEnd(&image);
    if (tif)
      TIFFClose(tif);
  }
};

std::string Reason(const TTiffSource &s, const char *fallback) {
  return s.firstError[0] == 0 ? std::string(fallback) : std::string(s.firstError);
}

// Stripped pages of the usual kinds (8-bit RGB, 8-bit or 1-bit grey) are read
// scanline by scanline, which inflates every strip
// once; libtiff's RGBA reader starts a strip afresh for each band it is asked
// for, so a page stored as one strip would cost time in its height squared.
enum class TScanlineKind { None, Rgb8, Gray8, Gray1 };

TScanlineKind ScanlineKindOf(TIFF *tif, uint16_t bitsPerSample, uint16_t samplesPerPixel) {
  if (TIFFIsTiled(tif))
    return TScanlineKind::None;
  uint16_t planar = PLANARCONFIG_CONTIG, photometric = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || planar != PLANARCONFIG_CONTIG)
    return TScanlineKind::None;
  if (photometric == PHOTOMETRIC_RGB && samplesPerPixel == 3 && bitsPerSample == 8)
    return TScanlineKind::Rgb8;
  if ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
      samplesPerPixel == 1)
    return bitsPerSample == 8   ? TScanlineKind::Gray8
           : bitsPerSample == 1 ? TScanlineKind::Gray1
                                : TScanlineKind::None;
  return TScanlineKind::None;
}

void ReadScanlines(TIFF *tif, TScanlineKind kind, uint32_t width, const TTiffSource &source,
                   std::vector<uint8_t> &line, TPageWriter &writer) {
  uint16_t photometric = 0;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  const uint8_t invert = photometric == PHOTOMETRIC_MINISWHITE ? 255 : 0;
  line.resize(size_t(std::max<tmsize_t>(TIFFScanlineSize(tif), 1)));
  uint8_t *rows[32];
  uint32_t y = 0;
  while (!writer.Complete()) {
    const int count = writer.Acquire(32, rows);
    for (int i = 0; i < count; ++i, ++y) {
      uint8_t *out = rows[i];
      uint8_t *in = kind == TScanlineKind::Rgb8 ? out : line.data();
      if (TIFFReadScanline(tif, in, y, 0) < 0)
        throw TCodecError(Reason(source, "the image data cannot be read"));
      if (kind == TScanlineKind::Gray8) {
        for (uint32_t x = 0; x < width; ++x, out += 3)
          out[0] = out[1] = out[2] = in[x] ^ invert;
      } else if (kind == TScanlineKind::Gray1) {
        for (uint32_t x = 0; x < width; ++x, out += 3)
          out[0] = out[1] = out[2] = ((in[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) ^ invert;
      }
    }
    writer.Release(count);
  }
}

} // namespace

void DecodeTiff(const uint8_t *data, size_t size, TPageWriter &writer) {
  TTiffSource source{data, static_cast<toff_t>(size), 0, {}};
  TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, &source);
  TTiffFile f;
  f.tif = TIFFClientOpenExt("image", "r", &source, ReadTiff, WriteTiff, SeekTiff, CloseTiff,
                            SizeTiff, MapTiff, UnmapTiff, options);
  TIFFOpenOptionsFree(options);
  if (!f.tif)
    throw TCodecError(Reason(source, "it is not a readable TIFF image"));

  uint32_t width = 0, height = 0;
  TIFFGetField(f.tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(f.tif, TIFFTAG_IMAGELENGTH, &height);
  if (width > TPageWriter::kMaxSide || height > TPageWriter::kMaxSide || width == 0 || height == 0)
    writer.Begin(static_cast<int>(std::min<uint32_t>(width, 1u << 30)),
                 static_cast<int>(std::min<uint32_t>(height, 1u << 30))); // refuses it
  uint16_t bitsPerSample = 1, samplesPerPixel = 1;
  TIFFGetFieldDefaulted(f.tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
  TIFFGetFieldDefaulted(f.tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
  const bool oneBit = bitsPerSample == 1 && samplesPerPixel == 1;
  // Rows are delivered as stored; the writer shows them as the tag says.
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(f.tif, TIFFTAG_ORIENTATION, &orientation);
  writer.Orient(orientation);

  const TScanlineKind kind = ScanlineKindOf(f.tif, bitsPerSample, samplesPerPixel);
  if (kind != TScanlineKind::None) {
    // The compressed strips are read from the file's bytes in place.
    writer.CountAlso(size_t(std::max<tmsize_t>(TIFFScanlineSize(f.tif), 0)));
    writer.Begin(static_cast<int>(width), static_cast<int>(height));
    ReadScanlines(f.tif, kind, width, source, f.line, writer);
    return;
  }

  char message[1024] = {};
  if (!TIFFRGBAImageOK(f.tif, message))
    throw TCodecError(std::string("unsupported TIFF variant: ") + message);
  if (!TIFFRGBAImageBegin(&f.image, f.tif, 1, message))
    throw TCodecError(std::string("unsupported TIFF variant: ") + message);
  f.begun = true;
  // Asked for the orientation it has, libtiff flips nothing.
  f.image.req_orientation = orientation;

  // Bands follow the strips or tiles, so that each is decoded once.
  uint32_t band = 64;
  if (TIFFIsTiled(f.tif)) {
    TIFFGetField(f.tif, TIFFTAG_TILELENGTH, &band);
  } else {
    TIFFGetFieldDefaulted(f.tif, TIFFTAG_ROWSPERSTRIP, &band);
  }
  band = std::clamp<uint32_t>(band, 1, std::max<uint32_t>(1, (16u << 20) / (4 * width)));
  band = std::min(band, height);
  // libtiff holds each strip decoded from its start to the band's last row.
  uint32_t stripRows = band;
  if (!TIFFIsTiled(f.tif))
    TIFFGetFieldDefaulted(f.tif, TIFFTAG_ROWSPERSTRIP, &stripRows);
  writer.CountAlso(size_t(width) * band * 4 +
                   size_t(std::min(stripRows, height)) *
                       size_t(std::max<tmsize_t>(TIFFScanlineSize(f.tif), 0)));
  std::vector<uint32_t> raster(size_t(width) * band);

  writer.Begin(static_cast<int>(width), static_cast<int>(height));
  uint8_t *rows[32];
  for (uint32_t top = 0; top < height; top += band) {
    const uint32_t count = std::min(band, height - top);
    f.image.row_offset = static_cast<int>(top);
    f.image.col_offset = 0;
    if (!TIFFRGBAImageGet(&f.image, raster.data(), width, count))
      throw TCodecError(Reason(source, "the image data cannot be read"));
    uint32_t done = 0;
    while (done < count) {
      const int n = writer.Acquire(static_cast<int>(std::min<uint32_t>(32, count - done)), rows);
      for (int i = 0; i < n; ++i) {
        const uint32_t *in = raster.data() + size_t(done + i) * width;
        uint8_t *out = rows[i];
        for (uint32_t x = 0; x < width; ++x, out += 3) {
          const uint32_t abgr = in[x];
          // libtiff hands out alpha premultiplied: paper shows through as white.
          const unsigned paper = f.image.alpha ? 255 - TIFFGetA(abgr) : 0;
          out[0] = static_cast<uint8_t>(std::min(255u, TIFFGetR(abgr) + paper));
          out[1] = static_cast<uint8_t>(std::min(255u, TIFFGetG(abgr) + paper));
          out[2] = static_cast<uint8_t>(std::min(255u, TIFFGetB(abgr) + paper));
        }
        if (oneBit)
          MakeBlackAndWhite(rows[i], static_cast<int>(width));
      }
      writer.Release(n);
      done += static_cast<uint32_t>(n);
    }
  }
}
