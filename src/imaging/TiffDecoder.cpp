#include "imaging/CodecError.h"
#include "imaging/ImageDecoders.h"
#include "imaging/PageWriter.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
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

int OnTiffError(TIFF *, void *user, const char *, const char *format, va_list args) {
  auto *s = static_cast<TTiffSource *>(user);
  if (s->firstError[0] == 0)
    std::vsnprintf(s->firstError, sizeof s->firstError, format, args);
  return 1;
}

int OnTiffWarning(TIFF *, void *, const char *, const char *, va_list) {
  return 1;
}

// The file is mapped, so libtiff inflates its strips and tiles straight from
// the file's bytes; each handle keeps a position of its own.
TIFF *OpenTiff(TTiffSource &source) {
  TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, &source);
  TIFF *tif = TIFFClientOpenExt("image", "r", &source, ReadTiff, WriteTiff, SeekTiff, CloseTiff,
                                SizeTiff, MapTiff, UnmapTiff, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

struct TTiffCloser {
  void operator()(TIFF *tif) const { TIFFClose(tif); }
};
using TTiffHandle = std::unique_ptr<TIFF, TTiffCloser>;

struct TRgbaReader {
  TIFFRGBAImage image{};
  bool begun = false;
  ~TRgbaReader() {
    if (begun)
      TIFFRGBAImageEnd(&image);
  }
};

std::string Reason(const TTiffSource &s, const char *fallback) {
  return s.firstError[0] == 0 ? std::string(fallback) : std::string(s.firstError);
}

// libtiff's first complaint, or the fallback, told apart as libtiff words it:
// a codec or a layout it does not handle, or else damaged data.
TCodecError TiffError(const TTiffSource &s, const char *fallback) {
  const std::string reason = Reason(s, fallback);
  std::string lower = reason;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const char *unsupported : {"not implemented", "not configured", "not supported",
                                  "unsupported", "sorry", "can not handle", "cannot handle"})
    if (lower.find(unsupported) != std::string::npos)
      return TCodecError(reason, TImageFault::Unsupported);
  return TCodecError(reason);
}

// How the stored samples of the kinds scanners write are read into the page:
// grey, RGB, a palette or CMYK inks, with 8 or 16 bits a sample (grey and
// palette also with 1, 2 or 4), alpha composited over white paper.
enum class TInks { Grey, Rgb, Palette, Cmyk };

struct TLayout {
  TInks inks = TInks::Grey;
  int bits = 8;
  int samples = 1; // per pixel, as the row is handed to the conversion
  int colours = 1; // samples that carry colour: 1, 3 or 4
  int alpha = -1;  // the sample holding alpha, or -1
  bool premultiplied = false;
  bool minIsWhite = false;
  bool separate = false; // one plane per sample
  std::array<uint8_t, 256 * 3> palette{};
};

uint8_t Eight(uint16_t v) {
  return static_cast<uint8_t>((v + 128) / 257);
}

// False for the kinds left to libtiff's RGBA reader (CIE L*a*b*, LogLuv,
// YCbCr that is not JPEG-compressed, floating-point samples and the like).
bool OwnLayout(TIFF *tif, TLayout &l) {
  uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
  uint16_t format = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || format != SAMPLEFORMAT_UINT)
    return false;
  if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG &&
      planar == PLANARCONFIG_CONTIG) {
    // libtiff's JPEG codec converts to RGB itself.
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    photometric = PHOTOMETRIC_RGB;
  }
  l.bits = bits;
  l.samples = samples;
  l.separate = planar == PLANARCONFIG_SEPARATE && samples > 1;
  // Each plane is read through a handle of its own; a handful is all any
  // scanner writes.
  if (l.separate && samples > 8)
    return false;
  l.minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
  switch (photometric) {
  case PHOTOMETRIC_MINISBLACK:
  case PHOTOMETRIC_MINISWHITE: l.inks = TInks::Grey, l.colours = 1; break;
  case PHOTOMETRIC_RGB: l.inks = TInks::Rgb, l.colours = 3; break;
  case PHOTOMETRIC_PALETTE: l.inks = TInks::Palette, l.colours = 1; break;
  case PHOTOMETRIC_SEPARATED: {
    uint16_t inkSet = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
    if (inkSet != INKSET_CMYK)
      return false;
    l.inks = TInks::Cmyk, l.colours = 4;
    break;
  }
  default: return false;
  }
  if (samples < l.colours)
    return false;
  const bool packed = bits == 1 || bits == 2 || bits == 4;
  if (packed ? samples != 1 || (l.inks != TInks::Grey && l.inks != TInks::Palette)
             : bits != 8 && (bits != 16 || l.inks == TInks::Palette))
    return false;

  uint16_t extraCount = 0;
  const uint16_t *extra = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  if (l.inks == TInks::Grey || l.inks == TInks::Rgb) {
    if (extraCount > 0 &&
        (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA)) {
      l.alpha = l.colours;
      l.premultiplied = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    } else if (extraCount == 0 && l.inks == TInks::Rgb && samples == 4) {
      // As libtiff reads it: a fourth sample without a name is alpha, premultiplied.
      l.alpha = 3;
      l.premultiplied = true;
    }
  }

  if (l.inks == TInks::Palette) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue))
      return false;
    const int entries = 1 << bits;
    // Some writers store eight-bit colours in the sixteen-bit map.
    bool eightBit = true;
    for (int i = 0; i < entries; ++i)
      eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    for (int i = 0; i < entries; ++i) {
      l.palette[3 * size_t(i)] = eightBit ? uint8_t(red[i]) : Eight(red[i]);
      l.palette[3 * size_t(i) + 1] = eightBit ? uint8_t(green[i]) : Eight(green[i]);
      l.palette[3 * size_t(i) + 2] = eightBit ? uint8_t(blue[i]) : Eight(blue[i]);
    }
  }
  return true;
}

// Paper shows through where alpha is below full.
uint8_t OverWhite(unsigned c, unsigned a, bool premultiplied) {
  if (premultiplied)
    return static_cast<uint8_t>(std::min(255u, c + 255 - a));
  return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
}

template <typename Sample> uint8_t ToEight(Sample v) {
  if constexpr (sizeof(Sample) == 1)
    return v;
  else
    return Eight(v);
}

// One row of contiguous 8- or 16-bit samples to RGB.
template <typename Sample>
void ConvertWide(const TLayout &l, const Sample *in, uint8_t *out, uint32_t width) {
  const int n = l.samples;
  for (uint32_t x = 0; x < width; ++x, in += n, out += 3) {
    switch (l.inks) {
    case TInks::Grey: {
      uint8_t v = ToEight(in[0]);
      if (l.minIsWhite)
        v = 255 - v;
      out[0] = out[1] = out[2] = v;
      break;
    }
    case TInks::Rgb:
      out[0] = ToEight(in[0]);
      out[1] = ToEight(in[1]);
      out[2] = ToEight(in[2]);
      break;
    case TInks::Palette: std::memcpy(out, &l.palette[3 * size_t(in[0])], 3); break;
    case TInks::Cmyk: {
      const unsigned k = 255u - ToEight(in[3]);
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(((255u - ToEight(in[c])) * k + 127) / 255);
      break;
    }
    }
    if (l.alpha >= 0) {
      const unsigned a = ToEight(in[l.alpha]);
      for (int c = 0; c < 3; ++c)
        out[c] = OverWhite(out[c], a, l.premultiplied);
    }
  }
}

// One row of 1-, 2- or 4-bit grey levels or palette indices to RGB.
void ConvertPacked(const TLayout &l, const uint8_t *in, uint8_t *out, uint32_t width) {
  const int bits = l.bits, perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1, scale = 255 / mask;
  for (uint32_t x = 0; x < width; ++x, out += 3) {
    const int shift = 8 - bits * int(x % unsigned(perByte) + 1);
    const unsigned v = (in[x / unsigned(perByte)] >> shift) & mask;
    if (l.inks == TInks::Palette) {
      std::memcpy(out, &l.palette[3 * v], 3);
    } else {
      const uint8_t grey = static_cast<uint8_t>(v * scale);
      out[0] = out[1] = out[2] = l.minIsWhite ? 255 - grey : grey;
    }
  }
}

bool PlainRgb(const TLayout &l) {
  return l.inks == TInks::Rgb && l.bits == 8 && l.samples == 3;
}

void ConvertRow(const TLayout &l, const uint8_t *in, uint8_t *out, uint32_t width) {
  if (PlainRgb(l))
    std::memcpy(out, in, size_t(width) * 3);
  else if (l.bits < 8)
    ConvertPacked(l, in, out, width);
  else if (l.bits == 8)
    ConvertWide(l, in, out, width);
  else
    ConvertWide(l, reinterpret_cast<const uint16_t *>(in), out, width);
}

// Rows of stored samples, top to bottom, contiguous whatever the planar
// layout; only as many rows at a time as a strip or a row of tiles needs.
class TStoredRows {
public:
  TStoredRows(TTiffSource &source, TIFF *tif, const TLayout &layout, uint32_t width)
      : m_source(source), m_tif(tif), m_layout(layout), m_width(width) {
    m_rowBytes = (size_t(width) * size_t(layout.bits) * size_t(layout.samples) + 7) / 8;
    // What libtiff writes for one scanline; never more than the row, for a sound file.
    m_scanlineBytes = std::max(m_rowBytes, size_t(std::max<tmsize_t>(TIFFScanlineSize(tif), 0)));
    if (TIFFIsTiled(tif)) {
      uint32_t height = 0;
      TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
      TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_tileWidth);
      TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_tileLength);
      if (m_tileWidth == 0 || m_tileLength == 0)
        throw TiffError(source, "the TIFF tiles have no size");
      m_bandCapacity = std::min(m_tileLength, height);
      return;
    }
    uint32_t height = 0, stripRows = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &stripRows);
    m_stripRows = std::clamp<uint32_t>(stripRows, 1, height);
    const size_t stripBytes = size_t(std::max<tmsize_t>(TIFFStripSize(tif), 0));
    const size_t planes = layout.separate ? size_t(layout.samples) : 1;
    if (m_stripRows > 1 && stripBytes * planes <= kWholeStrip) {
      m_strips.resize(planes);
      m_stripBytes = std::max(stripBytes, m_scanlineBytes * m_stripRows);
    } else if (layout.separate) {
      // A handle per plane, so that each inflates its strips once, in order.
      for (int s = 1; s < layout.samples; ++s) {
        TPlane plane;
        plane.source = std::make_unique<TTiffSource>(TTiffSource{source.data, source.size, 0, {}});
        plane.tif.reset(OpenTiff(*plane.source));
        if (!plane.tif)
          throw TiffError(*plane.source, "it is not a readable TIFF image");
        m_planes.push_back(std::move(plane));
      }
    }
  }

  // Bytes held beside the page: a row, a strip, or a row of tiles and one tile.
  size_t WorkingBytes() const {
    if (m_tileLength > 0)
      return m_rowBytes * m_bandCapacity + size_t(std::max<tmsize_t>(TIFFTileSize(m_tif), 0));
    if (!m_strips.empty())
      return m_stripBytes * m_strips.size() + m_rowBytes;
    if (m_layout.separate)
      return m_rowBytes + m_scanlineBytes;
    return m_scanlineBytes;
  }

  bool readsScanlines() const { return m_tileLength == 0 && m_strips.empty(); }

  // Stored row y; rows are asked for in order.
  const uint8_t *Row(uint32_t y) {
    if (m_tileLength > 0)
      return TiledRow(y);
    if (!m_strips.empty())
      return StripRow(y);
    m_row.resize(m_scanlineBytes);
    if (!m_layout.separate) {
      Check(TIFFReadScanline(m_tif, m_row.data(), y, 0), m_source);
      return m_row.data();
    }
    const size_t sampleBytes = size_t(m_layout.bits) / 8;
    const size_t pixelBytes = sampleBytes * size_t(m_layout.samples);
    m_plane.resize(m_scanlineBytes);
    for (int s = 0; s < m_layout.samples; ++s) {
      const bool first = s == 0;
      TIFF *plane = first ? m_tif : m_planes[size_t(s) - 1].tif.get();
      Check(TIFFReadScanline(plane, m_plane.data(), y, static_cast<uint16_t>(s)),
            first ? m_source : *m_planes[size_t(s) - 1].source);
      Interleave(m_plane.data(), m_row.data() + size_t(s) * sampleBytes, m_width, sampleBytes,
                 pixelBytes);
    }
    return m_row.data();
  }

private:
  // A plane read through a handle of its own, with its own position in the file.
  struct TPlane {
    std::unique_ptr<TTiffSource> source;
    TTiffHandle tif;
  };

  static void Check(tmsize_t read, const TTiffSource &source) {
    if (read < 0)
      throw TiffError(source, "the image data cannot be read");
  }

  const uint8_t *StripRow(uint32_t y) {
    const uint32_t strip = y / m_stripRows;
    if (strip != m_strip || m_strip == kNoStrip) {
      for (size_t s = 0; s < m_strips.size(); ++s) {
        m_strips[s].resize(m_stripBytes);
        Check(TIFFReadEncodedStrip(m_tif, TIFFComputeStrip(m_tif, y, static_cast<uint16_t>(s)),
                                   m_strips[s].data(), tmsize_t(m_stripBytes)),
              m_source);
      }
      m_strip = strip;
    }
    const size_t row = y - strip * m_stripRows;
    if (!m_layout.separate)
      return m_strips[0].data() + row * m_scanlineBytes;
    const size_t sampleBytes = size_t(m_layout.bits) / 8;
    const size_t pixelBytes = sampleBytes * size_t(m_layout.samples);
    const size_t planeRowBytes = size_t(m_width) * sampleBytes;
    m_row.resize(m_rowBytes);
    for (size_t s = 0; s < m_strips.size(); ++s)
      Interleave(m_strips[s].data() + row * planeRowBytes, m_row.data() + s * sampleBytes, m_width,
                 sampleBytes, pixelBytes);
    return m_row.data();
  }

  static void Interleave(const uint8_t *plane, uint8_t *out, uint32_t count, size_t sampleBytes,
                         size_t pixelBytes) {
    for (uint32_t x = 0; x < count; ++x, plane += sampleBytes, out += pixelBytes)
      std::memcpy(out, plane, sampleBytes);
  }

  const uint8_t *TiledRow(uint32_t y) {
    if (y >= m_bandTop + m_bandRows || m_bandRows == 0)
      ReadTileRow(y / m_tileLength * m_tileLength);
    return m_band.data() + size_t(y - m_bandTop) * m_rowBytes;
  }

  void ReadTileRow(uint32_t top) {
    uint32_t height = 0;
    TIFFGetField(m_tif, TIFFTAG_IMAGELENGTH, &height);
    m_bandTop = top;
    m_bandRows = std::min(m_tileLength, height - top);
    m_band.resize(m_rowBytes * m_bandCapacity);
    m_tile.resize(size_t(std::max<tmsize_t>(TIFFTileSize(m_tif), 1)));
    const int planes = m_layout.separate ? m_layout.samples : 1;
    const size_t sampleBytes = std::max(1, m_layout.bits / 8);
    const size_t pixelBytes = sampleBytes * size_t(m_layout.samples);
    const size_t tileRowBytes = size_t(std::max<tmsize_t>(TIFFTileRowSize(m_tif), 0));
    for (uint32_t left = 0; left < m_width; left += m_tileWidth) {
      const uint32_t across = std::min(m_tileWidth, m_width - left);
      for (int s = 0; s < planes; ++s) {
        Check(TIFFReadTile(m_tif, m_tile.data(), left, top, 0, static_cast<uint16_t>(s)), m_source);
        for (uint32_t r = 0; r < m_bandRows; ++r) {
          const uint8_t *in = m_tile.data() + size_t(r) * tileRowBytes;
          uint8_t *out = m_band.data() + size_t(r) * m_rowBytes;
          if (m_layout.separate)
            Interleave(in, out + size_t(left) * pixelBytes + size_t(s) * sampleBytes, across,
                       sampleBytes, pixelBytes);
          else // tiles are 16 pixels wide at least, so whole bytes even for packed pixels
            std::memcpy(out + size_t(left) * m_layout.bits * m_layout.samples / 8, in,
                        (size_t(across) * m_layout.bits * m_layout.samples + 7) / 8);
        }
      }
    }
  }

  TTiffSource &m_source;
  TIFF *m_tif;
  const TLayout &m_layout;
  uint32_t m_width;
  size_t m_rowBytes = 0;
  size_t m_scanlineBytes = 0;
  uint32_t m_tileWidth = 0, m_tileLength = 0, m_bandCapacity = 0;
  uint32_t m_bandTop = 0, m_bandRows = 0;
  std::vector<TPlane> m_planes;
  // Strips small enough to be held whole: libtiff inflates such a strip in one
  // go, with libdeflate, several times as fast as a scanline at a time.
  static constexpr size_t kWholeStrip = size_t(4) << 20;
  static constexpr uint32_t kNoStrip = ~uint32_t(0);
  std::vector<std::vector<uint8_t>> m_strips; // one per plane, or none
  size_t m_stripBytes = 0;
  uint32_t m_stripRows = 1, m_strip = kNoStrip;
  std::vector<uint8_t> m_row, m_plane, m_band, m_tile;
};

void ReadOwnLayout(TTiffSource &source, TIFF *tif, const TLayout &layout, uint32_t width,
                   uint32_t height, TPageWriter &writer) {
  TStoredRows stored(source, tif, layout, width);
  writer.CountAlso(stored.WorkingBytes());
  writer.Begin(static_cast<int>(width), static_cast<int>(height));
  // 8-bit RGB read a scanline at a time goes straight into the page.
  const bool direct = PlainRgb(layout) && stored.readsScanlines() && !layout.separate &&
                      TIFFScanlineSize(tif) == tmsize_t(width) * 3;
  uint8_t *rows[32];
  uint32_t y = 0;
  while (!writer.Complete()) {
    const int count = writer.Acquire(32, rows);
    for (int i = 0; i < count; ++i, ++y) {
      if (direct) {
        if (TIFFReadScanline(tif, rows[i], y, 0) < 0)
          throw TiffError(source, "the image data cannot be read");
        continue;
      }
      ConvertRow(layout, stored.Row(y), rows[i], width);
    }
    writer.Release(count);
  }
}

// The kinds libtiff alone converts, band by band through its RGBA reader.
void ReadThroughRgba(TTiffSource &source, TIFF *tif, uint16_t orientation, uint32_t width,
                     uint32_t height, TPageWriter &writer) {
  TRgbaReader f;
  char message[1024] = {};
  if (!TIFFRGBAImageOK(tif, message))
    throw TCodecError(std::string("unsupported TIFF variant: ") + message,
                      TImageFault::Unsupported);
  if (!TIFFRGBAImageBegin(&f.image, tif, 1, message))
    throw TCodecError(std::string("unsupported TIFF variant: ") + message,
                      TImageFault::Unsupported);
  f.begun = true;
  // Asked for the orientation it has, libtiff flips nothing.
  f.image.req_orientation = orientation;

  // Bands follow the strips or tiles, so that each is decoded once.
  uint32_t band = 64;
  if (TIFFIsTiled(tif)) {
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
  }
  band = std::clamp<uint32_t>(band, 1, std::max<uint32_t>(1, (16u << 20) / (4 * width)));
  band = std::min(band, height);
  // libtiff holds each strip decoded from its start to the band's last row.
  uint32_t stripRows = band;
  if (!TIFFIsTiled(tif))
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &stripRows);
  writer.CountAlso(size_t(width) * band * 4 +
                   size_t(std::min(stripRows, height)) *
                       size_t(std::max<tmsize_t>(TIFFScanlineSize(tif), 0)));
  std::vector<uint32_t> raster(size_t(width) * band);

  writer.Begin(static_cast<int>(width), static_cast<int>(height));
  uint8_t *rows[32];
  for (uint32_t top = 0; top < height; top += band) {
    const uint32_t count = std::min(band, height - top);
    f.image.row_offset = static_cast<int>(top);
    f.image.col_offset = 0;
    if (!TIFFRGBAImageGet(&f.image, raster.data(), width, count))
      throw TiffError(source, "the image data cannot be read");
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
      }
      writer.Release(n);
      done += static_cast<uint32_t>(n);
    }
  }
}
} // namespace

// The kinds scanners write are read a scanline, or a row of tiles, at a time
// into the page, whatever the number of rows in a strip: libtiff's RGBA reader
// starts a strip afresh for each band it is asked for and keeps the strip
// decoded up to the band, so a page stored as one strip would cost time in its
// height squared and memory for the whole strip.
void DecodeTiff(const uint8_t *data, size_t size, TPageWriter &writer) {
  TTiffSource source{data, static_cast<toff_t>(size), 0, {}};
  const TTiffHandle tif(OpenTiff(source));
  if (!tif)
    throw TiffError(source, "it is not a readable TIFF image");

  uint32_t width = 0, height = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  if (width > TPageWriter::kMaxSide || height > TPageWriter::kMaxSide || width == 0 || height == 0)
    writer.Begin(static_cast<int>(std::min<uint32_t>(width, 1u << 30)),
                 static_cast<int>(std::min<uint32_t>(height, 1u << 30))); // refuses it
  // Rows are delivered as stored; the writer shows them as the tag says.
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
  writer.Orient(orientation);

  TLayout layout;
  if (OwnLayout(tif.get(), layout)) {
    ReadOwnLayout(source, tif.get(), layout, width, height, writer);
    return;
  }
  ReadThroughRgba(source, tif.get(), orientation, width, height, writer);
}
