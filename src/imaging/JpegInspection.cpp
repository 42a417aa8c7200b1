#include "imaging/JpegInspection.h"

#include "imaging/CodecError.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "imaging/JpegCoefficients.h"
#include "imaging/JpegErrors.h"

namespace {
constexpr uint16_t kXpSubjectTag = 0x9C9F;
constexpr uint16_t kOrientationTag = 0x0112;

// Little- or big-endian reads inside a TIFF structure, bounds checked.
class TTiffReader {
public:
  TTiffReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
  bool Start() {
    if (m_size < 8)
      return false;
    if (m_data[0] == 'I' && m_data[1] == 'I')
      m_little = true;
    else if (m_data[0] == 'M' && m_data[1] == 'M')
      m_little = false;
    else
      return false;
    return U16(2) == 42;
  }
  bool Fits(size_t offset, size_t length) const {
    return offset <= m_size && length <= m_size - offset;
  }
  uint16_t U16(size_t at) const {
    return m_little ? uint16_t(m_data[at] | m_data[at + 1] << 8)
                    : uint16_t(m_data[at] << 8 | m_data[at + 1]);
  }
  uint32_t U32(size_t at) const {
    return m_little ? uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16
                    : uint32_t(U16(at)) << 16 | uint32_t(U16(at + 2));
  }
  const uint8_t *At(size_t offset) const { return m_data + offset; }

private:
  const uint8_t *m_data;
  size_t m_size;
  bool m_little = true;
};

// The offset of the tag's entry in the first image directory of an APP1
// payload, 0 when the payload holds none or is malformed.
size_t FirstDirectoryEntry(const TTiffReader &tiff, uint16_t tag) {
  const size_t ifd = tiff.U32(4);
  if (!tiff.Fits(ifd, 2))
    return 0;
  const int count = tiff.U16(ifd);
  if (!tiff.Fits(ifd + 2, size_t(count) * 12))
    return 0;
  for (int i = 0; i < count; ++i) {
    const size_t entry = ifd + 2 + size_t(i) * 12;
    if (tiff.U16(entry) == tag)
      return entry;
  }
  return 0;
}

bool StartExif(const uint8_t *payload, size_t size, TTiffReader &tiff) {
  static const char kMark[] = "Exif\0\0";
  if (size < 6 || std::memcmp(payload, kMark, 6) != 0)
    return false;
  tiff = TTiffReader(payload + 6, size - 6);
  return tiff.Start();
}
} // namespace

int ExifOrientation(const uint8_t *payload, size_t size) {
  TTiffReader tiff(nullptr, 0);
  if (!StartExif(payload, size, tiff))
    return 1;
  const size_t entry = FirstDirectoryEntry(tiff, kOrientationTag);
  if (entry == 0)
    return 1;
  const uint16_t type = tiff.U16(entry + 2);
  const int value = type == 3 ? tiff.U16(entry + 8) : type == 4 ? int(tiff.U32(entry + 8)) : 1;
  return value >= 1 && value <= 8 ? value : 1;
}

bool XpSubjectSpanOfExif(const uint8_t *payload, size_t size, size_t &offset, size_t &length) {
  TTiffReader tiff(nullptr, 0);
  if (!StartExif(payload, size, tiff))
    return false;
  const size_t entry = FirstDirectoryEntry(tiff, kXpSubjectTag);
  if (entry == 0)
    return false;
  // XPSubject is a run of BYTEs (type 1) holding UTF-16LE text.
  const size_t count = tiff.U32(entry + 4);
  const uint16_t type = tiff.U16(entry + 2);
  if (type != 1 && type != 7)
    return false;
  const size_t at = count <= 4 ? entry + 8 : tiff.U32(entry + 8);
  if (!tiff.Fits(at, count))
    return false;
  offset = at + 6; // the TIFF structure begins after "Exif\0\0"
  length = count;
  return true;
}

bool XpSubjectOfExif(const uint8_t *payload, size_t size, QByteArray &text) {
  size_t offset = 0;
  size_t length = 0;
  if (!XpSubjectSpanOfExif(payload, size, offset, length))
    return false;
  const uint8_t *bytes = payload + offset;
  text.clear();
  for (size_t k = 0; k + 1 < length; k += 2) {
    const uint16_t unit = uint16_t(bytes[k] | bytes[k + 1] << 8);
    if (unit == 0)
      break;
    // The identification text is hexadecimal; anything wider than Latin-1 is not it.
    text.append(unit < 256 ? char(unit) : '?');
  }
  return true;
}

TJpegInspection InspectJpeg(const uint8_t *data, size_t size, const TInspectAdmission &admit) {
  // Both are made before setjmp, so a jump back never skips their clean-up.
  TJpegDecompressor d;
  TJpegErrors errors;
  d.cinfo.err = StrictJpegErrors(errors);
  if (setjmp(errors.jump))
    throw TCodecError(errors.message);

  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&d.cinfo, TRUE);

  TJpegInspection result;
  result.width = static_cast<int>(d.cinfo.image_width);
  result.height = static_cast<int>(d.cinfo.image_height);
  for (jpeg_saved_marker_ptr m = d.cinfo.marker_list; m && !result.hasXpSubject; m = m->next)
    if (m->marker == JPEG_APP0 + 1)
      result.hasXpSubject = XpSubjectOfExif(m->data, m->data_length, result.xpSubject);

  // The least work that still reads every coefficient: an eighth of the size
  // and, for colour pages, only the brightness channel brought out.
  d.cinfo.scale_num = 1;
  d.cinfo.scale_denom = 8;
  d.cinfo.dct_method = JDCT_IFAST;
  d.cinfo.do_fancy_upsampling = FALSE;
  if (d.cinfo.jpeg_color_space == JCS_YCbCr || d.cinfo.jpeg_color_space == JCS_GRAYSCALE)
    d.cinfo.out_color_space = JCS_GRAYSCALE;
  // Called outside libjpeg: what it throws unwinds through this frame only.
  if (admit)
    admit(result.width, result.height, JpegCoefficientBytes(d.cinfo));
  jpeg_start_decompress(&d.cinfo);
  // libjpeg owns the row, so a jump back from an error leaves nothing to free here.
  JSAMPARRAY rows = (*d.cinfo.mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(&d.cinfo), JPOOL_IMAGE,
      d.cinfo.output_width * static_cast<JDIMENSION>(d.cinfo.output_components), 1);
  while (d.cinfo.output_scanline < d.cinfo.output_height)
    jpeg_read_scanlines(&d.cinfo, rows, 1);
  jpeg_finish_decompress(&d.cinfo);
  return result;
}
