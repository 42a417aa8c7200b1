#pragma once

#include "imaging/RgbImage.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Small images made by the tests themselves, and files in every source format.

TRgbImage FilledImage(int width, int height, uint8_t r, uint8_t g, uint8_t b);
void FillRect(TRgbImage &image, int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b);
// Seeded noise over the full range of every channel.
TRgbImage NoiseImage(int width, int height, uint32_t seed);
// A page: paper with a lighting gradient and rows of dark strokes.
TRgbImage PageImage(int width, int height, uint32_t seed);

QByteArray JpegBytes(const TRgbImage &image, int quality = 95, const QByteArray &app1 = {});

enum class TPngKind { Rgb8, Rgb8Interlaced, Gray16, Palette8, Gray1, RgbaOverWhite };
// The expected decoded pixels are written to `expected`.
QByteArray PngBytes(const TRgbImage &image, TPngKind kind, TRgbImage &expected);

// What scanners write: 16-bit samples keep some low bits that rounding takes
// away, the palette's colours are 16-bit, CMYK has some black ink, RGBA has
// alpha across (unassociated) or down (premultiplied).
enum class TTiffKind {
  Rgb8,
  Gray8,
  MinIsWhite1,
  Rgb16,
  Gray16,
  Palette8,
  Palette4,
  Cmyk8,
  Rgba8,
  Rgba16Premultiplied
};
struct TTiffLayout {
  bool oneDeflateStrip = false; // else uncompressed strips of three rows
  bool tiled = false;           // deflated tiles of 16 x 16 pixels
  bool separate = false;        // one plane per sample (8 or 16 bits)
  uint16_t orientation = 0;     // the tag; 0 leaves it out
  bool jpeg = false;            // 8-bit RGB compressed as JPEG in YCbCr, as scanners do
};
QByteArray TiffBytes(const TRgbImage &image, TTiffKind kind, TRgbImage &expected,
                     const TTiffLayout &layout);
// Uncompressed strips of three rows, or with `oneDeflateStrip` the whole image
// as one deflated strip.
QByteArray TiffBytes(const TRgbImage &image, TTiffKind kind, TRgbImage &expected,
                     bool oneDeflateStrip = false);

// A JPEG written by libjpeg with the choices cameras and scanners make.
struct TJpegLayout {
  bool progressive = false;
  bool fullChroma = false;   // 4:4:4 instead of 4:2:0
  bool cmyk = false;         // the image as CMYK without black ink
  bool adobeInverted = true; // CMYK stored inverted, with the Adobe marker
  bool ycck = false;         // CMYK stored as YCCK (always Adobe's)
};
QByteArray JpegBytes(const TRgbImage &image, const TJpegLayout &layout, int quality = 95);

// The JPEG or PNG with its declared size replaced, its data left as it is.
QByteArray WithDeclaredSize(QByteArray bytes, uint32_t width, uint32_t height);

// Rle8 and Rle4 hold the pixels of Bits8 and Bits4, run-length coded: runs,
// literal stretches, and (three rows or more) a move from the middle of the
// second row to the middle of the top row: the pixels it skips read as palette
// colour 0, black.
enum class TBmpKind { Bits1, Bits4, Bits8, Bits24, Bits32, Bits24TopDown, Rle8, Rle4 };
QByteArray BmpBytes(const TRgbImage &image, TBmpKind kind, TRgbImage &expected);

void WriteFile(const QString &fileName, const QByteArray &bytes);
QByteArray ReadFile(const QString &fileName);

struct TCameraExif {
  QByteArray make;
  QByteArray model;
  QByteArray dateTimeOriginal;
  uint16_t orientation = 0; // 0: none
  bool thumbnail = false;
};
// Adds EXIF to an existing JPEG, PNG or TIFF file.
void AddExif(const QString &fileName, const TCameraExif &exif);

// The text of a JPEG's XPSubject as stored: UTF-16LE up to its terminating zero.
QByteArray XpSubjectOf(const QString &fileName);

// The picture as a camera that records that EXIF or TIFF Orientation (1 to 8)
// stores what it shows.
TRgbImage StoredAs(const TRgbImage &shown, int orientation);
// The quarter turn clockwise of a portrait page.
TRgbImage TurnedClockwise(const TRgbImage &image);

// Largest difference of any channel between two images of the same size.
int MaxDifference(const TRgbImage &a, const TRgbImage &b);
