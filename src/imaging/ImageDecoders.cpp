#include "imaging/ImageDecoders.h"

#include "imaging/CodecError.h"

#include <cstring>

TImageFormat DetectImageFormat(const uint8_t *data, size_t size) {
  auto startsWith = [&](const char *magic, size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
  };
  if (startsWith("\xFF\xD8\xFF", 3))
    return TImageFormat::Jpeg;
  if (startsWith("\x89PNG\r\n\x1A\n", 8))
    return TImageFormat::Png;
  // After the byte order mark comes 42 ('*') for classic TIFF or 43 ('+') for BigTIFF, in that
  // same byte order.
  if (startsWith("II*\0", 4) || startsWith("MM\0*", 4) || startsWith("II+\0", 4) ||
      startsWith("MM\0+", 4))
    return TImageFormat::Tiff;
  if (startsWith("BM", 2))
    return TImageFormat::Bmp;
  return TImageFormat::Unknown;
}

void DecodeImage(const uint8_t *data, size_t size, TPageWriter &writer) {
  switch (DetectImageFormat(data, size)) {
  case TImageFormat::Jpeg: return DecodeJpeg(data, size, writer);
  case TImageFormat::Png: return DecodePng(data, size, writer);
  case TImageFormat::Tiff: return DecodeTiff(data, size, writer);
  case TImageFormat::Bmp: return DecodeBmp(data, size, writer);
  case TImageFormat::Unknown: break;
  }
  if (size == 0)
    throw TCodecError("the file is empty");
  throw TCodecError("it is not a JPEG, PNG, TIFF or BMP image", TImageFault::Unsupported);
}
