#include "imaging/CodecError.h"
#include "imaging/ImageDecoders.h"
#include "imaging/PageWriter.h"

#include <csetjmp>
#include <cstdio>

#include "imaging/JpegErrors.h"

#include <jpeglib.h>
// jpeglib.h must come first: jerror.h relies on its types.
#include <jerror.h>

namespace {
// A damaged or truncated stream is only a warning to libjpeg, which then
// fills the rest of the page with grey; archiving half a page loses data.
void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0)
    return;
  switch (cinfo->err->msg_code) {
  case JWRN_JPEG_EOF:
  case JWRN_HIT_MARKER:
  case JWRN_EXTRANEOUS_DATA:
  case JWRN_HUFF_BAD_CODE:
  case JWRN_ARITH_BAD_CODE:
  case JWRN_MUST_RESYNC:
  case JWRN_NOT_SEQUENTIAL:
  case JWRN_BOGUS_PROGRESSION: FailJpeg(cinfo);
  default: cinfo->err->num_warnings++;
  }
}

void Silent(j_common_ptr) {}

struct TDecompressor {
  jpeg_decompress_struct cinfo{};
  volatile bool created = false;
  ~TDecompressor() {
    if (created)
      jpeg_destroy_decompress(&cinfo);
  }
};
} // namespace

void DecodeJpeg(const uint8_t *data, size_t size, TPageWriter &writer) {
  // Both are made before setjmp, so a jump back never skips their clean-up.
  TDecompressor d;
  TJpegErrors errors;
  d.cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = FailJpeg;
  errors.pub.emit_message = OnJpegMessage;
  errors.pub.output_message = Silent;
  if (setjmp(errors.jump))
    throw TCodecError(errors.message);

  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d.cinfo, TRUE);
  if (d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK)
    throw TCodecError("CMYK JPEG images are not supported");
  // The default DCT and upsampling, at full scale: the measures depend on them.
  d.cinfo.out_color_space = JCS_RGB;
  writer.Begin(static_cast<int>(d.cinfo.image_width), static_cast<int>(d.cinfo.image_height));
  jpeg_start_decompress(&d.cinfo);
  JSAMPROW rows[32];
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    const int count = writer.Acquire(32, rows);
    int done = 0;
    while (done < count)
      done += static_cast<int>(jpeg_read_scanlines(&d.cinfo, rows + done, count - done));
    writer.Release(count);
  }
  jpeg_finish_decompress(&d.cinfo);
}
