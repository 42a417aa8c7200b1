#pragma once

#include <cstddef>
#include <cstdint>

class TPageWriter;

enum class TImageFormat { Unknown, Jpeg, Png, Tiff, Bmp };

// Recognises the format from the first bytes, whatever the file is called.
TImageFormat DetectImageFormat(const uint8_t *data, size_t size);

// Each decoder delivers 8-bit RGB rows to the writer and throws TCodecError
// for a damaged, truncated or unsupported image.
void DecodeImage(const uint8_t *data, size_t size, TPageWriter &writer);
void DecodeJpeg(const uint8_t *data, size_t size, TPageWriter &writer);
void DecodePng(const uint8_t *data, size_t size, TPageWriter &writer);
void DecodeTiff(const uint8_t *data, size_t size, TPageWriter &writer);
void DecodeBmp(const uint8_t *data, size_t size, TPageWriter &writer);

// Palette images, one-bit ones among them, are delivered in the colours their palette
// names: the colour depth of a page is judged on the colours it shows.
