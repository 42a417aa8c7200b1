#pragma once

#include "imaging/RgbImage.h"

#include <QByteArray>

#include <cstddef>

class TByteBuffer;

struct TJpegSettings {
  int quality = 40;            // IJG scale
  bool optimizeHuffman = true; // a second pass for tables fitted to the page
  QByteArray app1;             // an EXIF segment payload; none when empty
};

// Encodes the window as a baseline YCbCr JPEG into out, which keeps its
// capacity from page to page. Returns the number of bytes; throws TCodecError
// with libjpeg's reason when encoding fails.
size_t EncodeJpeg(const TRgbView &image, const TJpegSettings &settings, TByteBuffer &out);
