#include "imaging/CodecError.h"
#include "imaging/ImageDecoders.h"
#include "imaging/PageWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

namespace {
// Little-endian, put together from bytes, so p needs no alignment. The cast keeps the top byte
// from being shifted into the sign bit of an int.
uint32_t U32(const uint8_t *p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t *p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// One colour channel of a 16- or 32-bit pixel, scaled to 8 bits.
struct TChannelMask {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // The mask 0x03E0 gives shift 5 and bits 5. A zero mask skips the counting and leaves bits at 0,
  // which marks the channel as absent.
  explicit TChannelMask(uint32_t m = 0) : mask(m) {
    if (m) {
      shift = std::countr_zero(m);
      bits = std::popcount(m);
    }
  }
  uint8_t operator()(uint32_t pixel) const {
    // An absent channel reads 0; going on would divide by a max of 0.
    if (!bits)
      return 0;
    const uint32_t value = (pixel & mask) >> shift;
    // Shifting a 32-bit 1 by 32 is undefined, so a mask of all 32 bits gets its maximum spelled
    // out.
    const uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    // Rounds to the nearest step. With five bits max is 31: the value 31 gives 255, and 16 gives
    // (4080 + 15) / 31 = 132. The product needs 64 bits when the mask is wide.
    return static_cast<uint8_t>((uint64_t(value) * 255 + max / 2) / max);
  }
};

// The colours of a palette image, and how many the file gives: an index beyond
// them names no colour.
struct TPalette {
  std::array<uint8_t, 256 * 3> rgb{};
  unsigned colors = 0;
};

TCodecError BeyondPalette(unsigned index, unsigned colors) {
  return TCodecError("the BMP pixel index " + std::to_string(index) +
                     " lies beyond its palette of " + std::to_string(colors) + " colours");
}

// Run-length coded rows (RLE8 or RLE4), in the order they are stored: runs of
// one index, or of two alternating ones for four bits; literal stretches;
// ends of rows; moves ahead; the end of the picture. Pixels a move or an early
// end skips take the palette's first colour. Runs beyond the end of their row,
// moves beyond the picture and indexes beyond the palette are refused: what they
// would show is undefined.
void DecodeRunLengths(const uint8_t *data, const uint8_t *end, int width, int bitCount,
                      const TPalette &palette, TPageWriter &writer) {
  const auto damaged = [] {
    return TCodecError("the BMP run-length data ends before the picture does");
  };
  uint8_t *row = nullptr;
  int x = 0;
  const auto startRow = [&] {
    writer.Acquire(1, &row);
    for (int i = 0; i < width; ++i)
      std::memcpy(row + 3 * i, palette.rgb.data(), 3);
  };
  // False once the picture has all its rows.
  const auto nextRow = [&] {
    writer.Release(1);
    row = nullptr;
    if (writer.Complete())
      return false;
    startRow();
    return true;
  };
  const auto put = [&](unsigned index) {
    if (x >= width)
      throw TCodecError("the BMP run-length data runs beyond the end of its row");
    if (index >= palette.colors)
      throw BeyondPalette(index, palette.colors);
    std::memcpy(row + 3 * x, &palette.rgb[3 * index], 3);
    ++x;
  };
  const auto beyondPicture = [] {
    return TCodecError("the BMP run-length data moves beyond the picture");
  };
  const auto nibble = [](uint8_t byte, int i) { return i % 2 == 0 ? byte >> 4 : byte & 0x0F; };
  startRow();
  for (;;) {
    if (end - data < 2)
      throw damaged();
    const uint8_t count = data[0], code = data[1];
    data += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i)
        put(bitCount == 8 ? code : nibble(code, i));
    } else if (code == 0) { // end of the row
      x = 0;
      if (!nextRow())
        return;
    } else if (code == 1) { // end of the picture
      break;
    } else if (code == 2) { // move right and down
      if (end - data < 2)
        throw damaged();
      const int right = data[0], down = data[1];
      data += 2;
      if (x + right > width)
        throw beyondPicture();
      for (int i = 0; i < down; ++i)
        if (!nextRow())
          throw beyondPicture();
      x += right;
    } else { // `code` literal pixels, padded to an even number of bytes
      const size_t bytes = bitCount == 8 ? code : (size_t(code) + 1) / 2;
      if (size_t(end - data) < bytes)
        throw damaged();
      for (int i = 0; i < code; ++i)
        put(bitCount == 8 ? data[i] : nibble(data[i / 2], i));
      data += std::min(size_t(end - data), bytes + bytes % 2);
    }
  }
  while (nextRow()) {
  }
}

// What the file header and the information header declare.
struct TBmpHeader {
  // Counted from the start of the file, not from the end of the headers.
  uint32_t pixelOffset = 0;
  uint32_t headerSize = 0;
  int64_t width = 0;
  int64_t height = 0; // rows, whichever way they are stored
  bool topDown = false;
  int bitCount = 0;
  uint32_t compression = kRgb;
  // 0 stands for the full palette of the bit depth.
  uint32_t colorsUsed = 0;
  size_t paletteEntry = 4; // bytes a palette colour takes
};

TBmpHeader ReadHeader(const uint8_t *data, size_t size) {
  // 26 bytes are the 14 of the file header and the 12 of the shortest information header, enough
  // for every read up to the size checks below.
  if (size < 26)
    throw TCodecError("the BMP header is incomplete");
  TBmpHeader header;
  header.pixelOffset = U32(data + 10);
  header.headerSize = U32(data + 14);
  if (header.headerSize != 12 && header.headerSize < 40)
    throw TCodecError("unsupported BMP header of " + std::to_string(header.headerSize) + " bytes",
                      TImageFault::Unsupported);
  // Added in 64 bits, since a declared size near the top of 32 bits would wrap round and pass.
  if (14 + uint64_t(header.headerSize) > size)
    throw TCodecError("the BMP header is incomplete");
  const uint8_t *h = data + 14;
  // The 12-byte header has unsigned 16-bit sides, no compression field and palette entries of
  // three bytes; the defaults of TBmpHeader cover the rest.
  if (header.headerSize == 12) {
    header.width = U16(h + 4);
    header.height = U16(h + 6);
    header.bitCount = U16(h + 10);
    header.paletteEntry = 3;
  } else {
    header.width = static_cast<int32_t>(U32(h + 4));
    header.height = static_cast<int32_t>(U32(h + 8));
    header.bitCount = U16(h + 14);
    header.compression = U32(h + 16);
    header.colorsUsed = U32(h + 32);
  }
  // A negative height marks rows stored from the top down. The sign is removed in 64 bits, where
  // even the lowest 32-bit value can be negated.
  header.topDown = header.height < 0;
  if (header.topDown)
    header.height = -header.height;
  return header;
}

// How the pixels give their colours: the channel masks of 16- and 32-bit
// pixels, and where the palette begins.
struct TBmpColourLayout {
  TChannelMask red, green, blue;
  size_t paletteOffset = 0;
};

// Refuses the bit depths and compressions that are not read.
TBmpColourLayout ReadColourLayout(const uint8_t *data, size_t size, const TBmpHeader &header) {
  TBmpColourLayout layout;
  // The palette follows the information header directly, unless separate masks push it back below.
  layout.paletteOffset = 14 + header.headerSize;
  const int bitCount = header.bitCount;
  const uint32_t compression = header.compression;
  if (compression == kBitFields || compression == kAlphaBitFields) {
    if (bitCount != 16 && bitCount != 32)
      throw TCodecError("unsupported BMP bit fields with " + std::to_string(bitCount) + " bits",
                        TImageFault::Unsupported);
    // The masks lie at byte 54 either way: behind a 40-byte header, or as the fields of a header
    // of 52 bytes or more (40 + 3 * 4).
    const uint8_t *masks = data + 14 + 40;
    if (header.headerSize == 40) {
      // Three masks take 12 bytes, and a fourth for alpha makes 16. The alpha mask is stepped over
      // but not read.
      layout.paletteOffset += compression == kAlphaBitFields ? 16 : 12;
      if (layout.paletteOffset > size)
        throw TCodecError("the BMP header is incomplete");
    } else if (header.headerSize < 52) {
      // Longer than the 40 bytes after which the masks would follow, too
      // short to hold them itself.
      throw TCodecError("the BMP header is incomplete");
    }
    layout.red = TChannelMask(U32(masks));
    layout.green = TChannelMask(U32(masks + 4));
    layout.blue = TChannelMask(U32(masks + 8));
  } else if (compression == kRgb) {
    if (bitCount == 16) {
      // Without masks of its own a 16-bit pixel has five bits per channel, red highest, and the
      // top bit is ignored.
      layout.red = TChannelMask(0x7C00);
      layout.green = TChannelMask(0x03E0);
      layout.blue = TChannelMask(0x001F);
    } else if (bitCount == 32) {
      layout.red = TChannelMask(0x00FF0000);
      layout.green = TChannelMask(0x0000FF00);
      layout.blue = TChannelMask(0x000000FF);
    } else if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) {
      throw TCodecError("unsupported BMP with " + std::to_string(bitCount) + " bits per pixel",
                        TImageFault::Unsupported);
    }
  } else if (!(compression == kRle8 && bitCount == 8) && !(compression == kRle4 && bitCount == 4)) {
    throw TCodecError("unsupported BMP compression " + std::to_string(compression) + " with " +
                          std::to_string(bitCount) + " bits per pixel",
                      TImageFault::Unsupported);
  }
  return layout;
}

// The palette as RGB.
TPalette ReadPalette(const uint8_t *data, size_t size, const TBmpHeader &header,
                     size_t paletteOffset) {
  TPalette palette;
  if (header.bitCount > 8)
    return palette;
  const size_t maxColors = size_t(1) << header.bitCount;
  const size_t colors =
      header.colorsUsed == 0 || header.colorsUsed > maxColors ? maxColors : header.colorsUsed;
  if (paletteOffset + colors * header.paletteEntry > size)
    throw TCodecError("the BMP palette is incomplete");
  for (size_t i = 0; i < colors; ++i) {
    const uint8_t *entry = data + paletteOffset + i * header.paletteEntry;
    palette.rgb[3 * i] = entry[2];
    palette.rgb[3 * i + 1] = entry[1];
    palette.rgb[3 * i + 2] = entry[0];
  }
  palette.colors = unsigned(colors);
  return palette;
}

// One stored row of `width` pixels as RGB.
void ConvertRow(const uint8_t *in, uint8_t *out, int width, int bitCount, const TPalette &palette,
                const TBmpColourLayout &colours) {
  switch (bitCount) {
  case 1:
  case 4:
  case 8: {
    const int perByte = 8 / bitCount;
    const unsigned indexMask = (1u << bitCount) - 1;
    for (int x = 0; x < width; ++x, out += 3) {
      const int shift = (perByte - 1 - x % perByte) * bitCount;
      const unsigned index = (in[x / perByte] >> shift) & indexMask;
      if (index >= palette.colors)
        throw BeyondPalette(index, palette.colors);
      std::memcpy(out, &palette.rgb[3 * index], 3);
    }
    break;
  }
  case 24:
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
    break;
  case 16:
    for (int x = 0; x < width; ++x, in += 2, out += 3) {
      const uint32_t pixel = U16(in);
      out[0] = colours.red(pixel);
      out[1] = colours.green(pixel);
      out[2] = colours.blue(pixel);
    }
    break;
  case 32:
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
      const uint32_t pixel = U32(in);
      out[0] = colours.red(pixel);
      out[1] = colours.green(pixel);
      out[2] = colours.blue(pixel);
    }
    break;
  }
}

// Rows stored as they are, each padded to four bytes.
void DecodeUncompressed(const uint8_t *data, size_t size, const TBmpHeader &header,
                        const TPalette &palette, const TBmpColourLayout &colours,
                        TPageWriter &writer) {
  const size_t stride = (size_t(header.width) * size_t(header.bitCount) + 31) / 32 * 4;
  if (header.pixelOffset > size || (size - header.pixelOffset) / stride < size_t(header.height))
    throw TCodecError("the file ends before the BMP pixel data does");

  writer.Begin(static_cast<int>(header.width), static_cast<int>(header.height));
  const int w = static_cast<int>(header.width);
  uint8_t *rows[32];
  int y = 0;
  while (!writer.Complete()) {
    const int count = writer.Acquire(32, rows);
    for (int i = 0; i < count; ++i, ++y) {
      const size_t fileRow = header.topDown ? size_t(y) : size_t(header.height - 1 - y);
      ConvertRow(data + header.pixelOffset + fileRow * stride, rows[i], w, header.bitCount, palette,
                 colours);
    }
    writer.Release(count);
  }
}
} // namespace

void DecodeBmp(const uint8_t *data, size_t size, TPageWriter &writer) {
  const TBmpHeader header = ReadHeader(data, size);
  const TBmpColourLayout colours = ReadColourLayout(data, size, header);
  const TPalette palette = ReadPalette(data, size, header, colours.paletteOffset);

  const int64_t width = header.width;
  const int64_t height = header.height;
  if (width > TPageWriter::kMaxSide || height > TPageWriter::kMaxSide || width <= 0 || height <= 0)
    writer.Begin(static_cast<int>(std::min<int64_t>(width, 1 << 30)),
                 static_cast<int>(std::min<int64_t>(height, 1 << 30))); // refuses it
  if (header.compression == kRle8 || header.compression == kRle4) {
    if (header.pixelOffset > size)
      throw TCodecError("the file ends before the BMP pixel data does");
    // Bottom-up pictures, the usual kind, are coded bottom row first.
    if (!header.topDown)
      writer.RowsBottomUp();
    writer.Begin(static_cast<int>(width), static_cast<int>(height));
    DecodeRunLengths(data + header.pixelOffset, data + size, static_cast<int>(width),
                     header.bitCount, palette, writer);
    return;
  }
  DecodeUncompressed(data, size, header, palette, colours, writer);
}
