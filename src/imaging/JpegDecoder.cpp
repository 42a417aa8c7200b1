#include "imaging/CodecError.h"
#include "imaging/ImageDecoders.h"
#include "imaging/JpegInspection.h"
#include "imaging/PageWriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imaging/JpegCoefficients.h"
#include "imaging/JpegErrors.h"

namespace {

void ReadRgb(jpeg_decompress_struct &cinfo, TPageWriter &writer) {
  JSAMPROW rows[32];
  while (cinfo.output_scanline < cinfo.output_height) {
    const int count = writer.Acquire(32, rows);
    int done = 0;
    while (done < count)
      done += static_cast<int>(jpeg_read_scanlines(&cinfo, rows + done, count - done));
    writer.Release(count);
  }
}

// libjpeg delivers CMYK (YCCK converted) but not RGB from it. Adobe's files
// store the inks inverted, 255 meaning no ink; others store the ink itself.
// cmykRows belongs to the caller, made before its setjmp.
void ReadCmyk(jpeg_decompress_struct &cinfo, TPageWriter &writer, std::vector<uint8_t> &cmykRows) {
  const size_t width = cinfo.output_width;
  const bool inverted = cinfo.saw_Adobe_marker;
  cmykRows.resize(width * 4 * 32);
  JSAMPROW cmyk[32];
  for (int i = 0; i < 32; ++i)
    cmyk[i] = cmykRows.data() + size_t(i) * width * 4;
  uint8_t *rows[32];
  while (cinfo.output_scanline < cinfo.output_height) {
    const int count = writer.Acquire(32, rows);
    int done = 0;
    while (done < count)
      done += static_cast<int>(jpeg_read_scanlines(&cinfo, cmyk + done, count - done));
    for (int i = 0; i < count; ++i) {
      const uint8_t *in = cmyk[i];
      uint8_t *out = rows[i];
      for (size_t x = 0; x < width; ++x, in += 4, out += 3) {
        const unsigned k = inverted ? in[3] : 255u - in[3];
        for (int c = 0; c < 3; ++c) {
          const unsigned paper = inverted ? in[c] : 255u - in[c];
          out[c] = static_cast<uint8_t>((paper * k + 127) / 255);
        }
      }
    }
    writer.Release(count);
  }
}

} // namespace

void DecodeJpeg(const uint8_t *data, size_t size, TPageWriter &writer) {
  // All are made before setjmp, so a jump back never skips their clean-up.
  TJpegDecompressor d;
  TJpegErrors errors;
  std::vector<uint8_t> cmykRows;
  d.cinfo.err = StrictJpegErrors(errors);
  if (setjmp(errors.jump))
    throw TCodecError(errors.message, JpegFault(errors.code));

  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&d.cinfo, TRUE);
  // The camera's EXIF segment comes first; a later APP1 holds XMP or a copy.
  for (jpeg_saved_marker_ptr m = d.cinfo.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 &&
        std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      writer.Orient(ExifOrientation(m->data, m->data_length));
      break;
    }
  const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
  // The default DCT and upsampling, at full scale: the measures depend on them.
  d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  if (d.cinfo.image_width > 0 && d.cinfo.image_width <= JDIMENSION(TPageWriter::kMaxSide)) {
    writer.CountAlso(JpegCoefficientBytes(d.cinfo));
    if (cmyk)
      writer.CountAlso(size_t(d.cinfo.image_width) * 4 * 32);
  }
  writer.Begin(static_cast<int>(d.cinfo.image_width), static_cast<int>(d.cinfo.image_height));
  jpeg_start_decompress(&d.cinfo);
  if (cmyk)
    ReadCmyk(d.cinfo, writer, cmykRows);
  else
    ReadRgb(d.cinfo, writer);
  jpeg_finish_decompress(&d.cinfo);
}
