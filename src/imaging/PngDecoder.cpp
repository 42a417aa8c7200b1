#include "imaging/CodecError.h"
#include "imaging/ImageDecoders.h"
#include "imaging/PageWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Shared by the read and error callbacks. The message is a plain array, so the jump out of libpng
// skips no destructor.
struct TPngSource {
  const uint8_t *data;
  size_t size;
  size_t position;
  char message[256];
};

void ReadPng(png_structp png, png_bytep out, png_size_t length) {
  auto *source = static_cast<TPngSource *>(png_get_io_ptr(png));
  // Subtracting cannot wrap because position never passes size, while position + length could.
  // With size 100 and position 90, a request for 10 bytes passes and one for 11 fails.
  if (length > source->size - source->position)
    png_error(png, "the file ends before the image data does");
  std::memcpy(out, source->data + source->position, length);
  source->position += length;
}

[[noreturn]] void FailPng(png_structp png, png_const_charp message) {
  auto *source = static_cast<TPngSource *>(png_get_error_ptr(png));
  // Longer messages are cut to 255 characters and the terminator. libpng requires its error
  // handler not to return, hence the jump.
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings do not stop the decode; without a handler libpng would print them to stderr.
void IgnorePngWarning(png_structp, png_const_charp) {}

// The chunks after the image data are read too: a PNG whose header comes twice (or
// that is damaged after its pixels) is not one image, whatever its first part shows.
void ReadToTheEnd(png_structp png) {
  png_read_end(png, nullptr);
}

struct TPngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // The image of an interlaced PNG, or one row of a transparent one; members,
  // so that a jump back from libpng never skips their clean-up.
  std::vector<uint8_t> whole;
  std::vector<png_bytep> pointers;
  ~TPngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Alpha is composited over white paper.
void CompositeOverWhite(const uint8_t *rgba, uint8_t *rgb, int width) {
  for (int x = 0; x < width; ++x, rgba += 4, rgb += 3) {
    const unsigned alpha = rgba[3];
    // Adding 127 rounds to nearest: black at alpha 128 gives 32512 / 255 = 127. Alpha 255 keeps
    // the colour and alpha 0 gives 255.
    for (int c = 0; c < 3; ++c)
      rgb[c] = static_cast<uint8_t>((rgba[c] * alpha + 255 * (255 - alpha) + 127) / 255);
  }
}
} // namespace

void DecodePng(const uint8_t *data, size_t size, TPageWriter &writer) {
  TPngSource source{data, size, 0, {}};
  TPngReader r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, FailPng, IgnorePngWarning);
  if (!r.png)
    throw TCodecError("out of memory", TImageFault::OutOfMemory);
  r.info = png_create_info_struct(r.png);
  if (!r.info)
    throw TCodecError("out of memory", TImageFault::OutOfMemory);
  png_set_read_fn(r.png, &source, ReadPng);
  if (setjmp(png_jmpbuf(r.png)))
    throw TCodecError(source.message);

  png_read_info(r.png, r.info);
  const png_uint_32 width = png_get_image_width(r.png, r.info);
  const png_uint_32 height = png_get_image_height(r.png, r.info);
  const int bitDepth = png_get_bit_depth(r.png, r.info);
  const int colorType = png_get_color_type(r.png, r.info);
  if (width > TPageWriter::kMaxSide || height > TPageWriter::kMaxSide)
    writer.Begin(static_cast<int>(width), static_cast<int>(height)); // refuses it
  png_set_scale_16(r.png);
  if (colorType == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(r.png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
    png_set_expand_gray_1_2_4_to_8(r.png);
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS))
    png_set_tRNS_to_alpha(r.png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(r.png);
  const int passes = png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  const int channels = png_get_channels(r.png, r.info);
  if (channels != 3 && channels != 4)
    throw TCodecError("unsupported PNG pixel layout", TImageFault::Unsupported);

  const size_t rowBytes = size_t(width) * size_t(channels);
  // Interlaced passes revisit every row, so such an image is read whole first;
  // they are rare for page photographs. Alpha needs only one row of its own.
  if (passes > 1)
    writer.CountAlso(rowBytes * height + sizeof(png_bytep) * height);
  else if (channels == 4)
    writer.CountAlso(rowBytes);
  writer.Begin(static_cast<int>(width), static_cast<int>(height));
  uint8_t *rows[32];
  if (passes == 1) {
    if (channels == 4)
      r.whole.resize(rowBytes);
    while (!writer.Complete()) {
      const int count = writer.Acquire(32, rows);
      for (int i = 0; i < count; ++i) {
        if (channels == 4) {
          png_read_row(r.png, r.whole.data(), nullptr);
          CompositeOverWhite(r.whole.data(), rows[i], static_cast<int>(width));
        } else {
          png_read_row(r.png, rows[i], nullptr);
        }
      }
      writer.Release(count);
    }
    ReadToTheEnd(r.png);
    return;
  }
  r.whole.resize(rowBytes * height);
  r.pointers.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    r.pointers[y] = r.whole.data() + y * rowBytes;
  png_read_image(r.png, r.pointers.data());
  png_uint_32 y = 0;
  while (!writer.Complete()) {
    const int count = writer.Acquire(32, rows);
    for (int i = 0; i < count; ++i, ++y) {
      if (channels == 4)
        CompositeOverWhite(r.pointers[y], rows[i], static_cast<int>(width));
      else
        std::memcpy(rows[i], r.pointers[y], rowBytes);
    }
    writer.Release(count);
  }
  ReadToTheEnd(r.png);
}
