#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Exiv2 {
class ExifData;
}

// The EXIF data of a source image and the EXIF block of the archived JPEG.
class TExifBlock {
public:
  TExifBlock();
  ~TExifBlock();
  TExifBlock(TExifBlock &&) noexcept;
  TExifBlock &operator=(TExifBlock &&) noexcept;

  // The EXIF data of an encoded JPEG, PNG or TIFF image in memory; empty when
  // the image has none or it cannot be parsed (the pixels may still be fine).
  static TExifBlock Read(const uint8_t *data, size_t size);

  bool IsEmpty() const;
  // Texts as stored in the source, without their terminating zeros.
  QByteArray Make() const;
  QByteArray Model() const;
  QByteArray DateTimeOriginal() const;

  // The payload of the JPEG APP1 segment ("Exif\0\0" and a TIFF structure):
  // the source's tags without the thumbnail and without the layout tags of a
  // TIFF source, Orientation 1 because the pixels are stored as they are to be
  // shown, PixelXDimension and PixelYDimension giving the size of the page
  // written (width x height, not the source's), XResolution, YResolution and
  // ResolutionUnit (72 dots an inch, the EXIF default) where the source has none,
  // and XPSubject holding xpSubject as UTF-16LE. Always fits in one segment: tags
  // are dropped, maker notes first, when the source's are too big.
  QByteArray App1Payload(const QByteArray &xpSubject, int width, int height) const;

private:
  QByteArray Text(const char *key) const;
  std::unique_ptr<Exiv2::ExifData> m_data;
};
