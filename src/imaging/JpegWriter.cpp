/*
 * Compresses an RGB image to a JPEG in a growable memory buffer and returns the number of bytes
 * written. While EncodeJpeg feeds rows, libjpeg calls back into TBufferDestination, which hands it
 * the buffer and enlarges it when full. A fatal error jumps back to EncodeJpeg, which throws it as
 * a TCodecError. The buffer's capacity usually exceeds the stream, so only the returned count
 * tells where the JPEG ends.
 */
#include "imaging/JpegWriter.h"

#include "imaging/ByteBuffer.h"
#include "imaging/CodecError.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include "imaging/JpegErrors.h"

#include <jpeglib.h>
// jpeglib.h must come first: jerror.h relies on its types.
#include <jerror.h>

#include <new>

namespace {
void Silent(j_common_ptr, int) {}
void SilentOutput(j_common_ptr) {}

// Appends to a TByteBuffer that grows by doubling and is never shrunk.
struct TBufferDestination {
  // Must stay the first member: the callbacks receive only cinfo->dest and cast it back to the
  // whole struct.
  jpeg_destination_mgr pub;
  TByteBuffer *buffer;

  static void Init(j_compress_ptr cinfo) {
    auto *d = reinterpret_cast<TBufferDestination *>(cinfo->dest);
    d->pub.next_output_byte = d->buffer->data();
    d->pub.free_in_buffer = d->buffer->capacity();
  }
  static boolean Empty(j_compress_ptr cinfo) {
    auto *d = reinterpret_cast<TBufferDestination *>(cinfo->dest);
    // libjpeg calls this only when the whole buffer is full.
    const size_t used = d->buffer->capacity();
    // An exception must not unwind through libjpeg's C frames.
    try {
      d->buffer->Grow(used * 2, used);
    } catch (const std::bad_alloc &) {
      // FailJpeg builds its message from this code and jumps away, so the lines below run only
      // after a successful growth.
      cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
      (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
    // Growing may move the bytes, so the write position is taken afresh from data(), just past
    // those already written.
    d->pub.next_output_byte = d->buffer->data() + used;
    d->pub.free_in_buffer = d->buffer->capacity() - used;
    return TRUE;
  }
  static void Term(j_compress_ptr) {}
  size_t Size() const { return size_t(pub.next_output_byte - buffer->data()); }
};

struct TCompressor {
  jpeg_compress_struct cinfo{};
  // Set after setjmp and read after a jump back, hence volatile; while false, there is no
  // compressor to destroy.
  volatile bool created = false;
  ~TCompressor() {
    if (created)
      jpeg_destroy_compress(&cinfo);
  }
};
} // namespace

size_t EncodeJpeg(const TRgbView &image, const TJpegSettings &settings, TByteBuffer &out) {
  // A segment's 16-bit length counts its own two bytes, leaving 65535 - 2 = 65533 for the payload.
  if (settings.app1.size() > 65533)
    throw TCodecError("the EXIF block is too large for a JPEG segment");
  // A first guess that a page at quality 40 rarely outgrows.
  out.Reserve(std::max<size_t>(size_t(image.width) * size_t(image.height) / 4, 1 << 16));

  TCompressor c;
  TJpegErrors errors;
  TBufferDestination destination{};
  c.cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = FailJpeg;
  errors.pub.emit_message = Silent;
  errors.pub.output_message = SilentOutput;
  if (setjmp(errors.jump))
    throw TCodecError(errors.message);

  jpeg_create_compress(&c.cinfo);
  c.created = true;
  destination.pub.init_destination = TBufferDestination::Init;
  destination.pub.empty_output_buffer = TBufferDestination::Empty;
  destination.pub.term_destination = TBufferDestination::Term;
  destination.buffer = &out;
  c.cinfo.dest = &destination.pub;
  c.cinfo.image_width = static_cast<JDIMENSION>(image.width);
  c.cinfo.image_height = static_cast<JDIMENSION>(image.height);
  c.cinfo.input_components = 3;
  c.cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set before; they also reset quality and
  // Huffman coding, so those settings follow.
  jpeg_set_defaults(&c.cinfo);
  jpeg_set_quality(&c.cinfo, settings.quality, TRUE);
  c.cinfo.optimize_coding = settings.optimizeHuffman ? TRUE : FALSE;
  // The EXIF segment opens the file, as cameras write it.
  c.cinfo.write_JFIF_header = settings.app1.isEmpty() ? TRUE : FALSE;
  jpeg_start_compress(&c.cinfo, TRUE);
  // libjpeg accepts markers only between jpeg_start_compress and the first scanline.
  if (!settings.app1.isEmpty())
    jpeg_write_marker(&c.cinfo, JPEG_APP0 + 1,
                      reinterpret_cast<const JOCTET *>(settings.app1.constData()),
                      static_cast<unsigned>(settings.app1.size()));
  JSAMPROW rows[32];
  while (c.cinfo.next_scanline < c.cinfo.image_height) {
    // The last batch may be short: 70 rows go out as 32, 32 and 6.
    const int count = std::min<int>(32, image.height - static_cast<int>(c.cinfo.next_scanline));
    for (int i = 0; i < count; ++i)
      rows[i] = image.row(static_cast<int>(c.cinfo.next_scanline) + i);
    jpeg_write_scanlines(&c.cinfo, rows, static_cast<JDIMENSION>(count));
  }
  jpeg_finish_compress(&c.cinfo);
  return destination.Size();
}
