#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>

// What a full read of an archived page tells: its size and the text of its
// EXIF XPSubject tag.
struct TJpegInspection {
  int width = 0;
  int height = 0;
  bool hasXpSubject = false;
  QByteArray xpSubject; // the tag's UTF-16LE text up to its terminating zero, as Latin-1
};

// Called once the header is read, before anything is decoded, with the size of
// the page and the memory the decoding will hold (libjpeg's coefficients of the
// whole page for a progressive stream, nothing worth counting otherwise). It
// may refuse the page by throwing TCodecError, or wait until the memory is free.
using TInspectAdmission = std::function<void(int width, int height, size_t decodeBytes)>;

// Reads every coded byte of a JPEG (decoded at one eighth of its size, which
// still runs every coefficient through the entropy decoder) and its EXIF
// XPSubject. Throws TCodecError for a stream that is damaged, truncated or not
// a JPEG. Safe to call from several threads at once.
TJpegInspection InspectJpeg(const uint8_t *data, size_t size, const TInspectAdmission &admit = {});

// The XPSubject of the first image directory of an APP1 payload ("Exif\0\0"
// and a TIFF structure); false when the payload holds none or is malformed.
bool XpSubjectOfExif(const uint8_t *payload, size_t size, QByteArray &text);

// Where the value of that XPSubject lies in the payload: its offset from the
// payload's first byte and its length in bytes; false as above.
bool XpSubjectSpanOfExif(const uint8_t *payload, size_t size, size_t &offset, size_t &length);

// The Orientation (1 to 8) of the first image directory of an APP1 payload; 1
// when the payload holds none, or a value outside 1 to 8, or is malformed.
int ExifOrientation(const uint8_t *payload, size_t size);
