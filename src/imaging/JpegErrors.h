#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
// jpeglib.h must come first: jerror.h relies on its types.
#include <jerror.h>

#include "imaging/CodecError.h"

// libjpeg reports a fatal error by calling error_exit, which must not return:
// the codec jumps back to the setjmp of its caller with the library's text.
struct TJpegErrors {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int code; // libjpeg's message code
};

[[noreturn]] inline void FailJpeg(j_common_ptr cinfo) {
  auto *errors = reinterpret_cast<TJpegErrors *>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  errors->code = cinfo->err->msg_code;
  longjmp(errors->jump, 1);
}

// What a failure of libjpeg tells the operator: a kind of JPEG it does not
// decode (12-bit or lossless data, arithmetic coding left out), a picture too
// large for it or for memory, or else a damaged or truncated stream.
inline TImageFault JpegFault(int code) {
  switch (code) {
  case JERR_ARITH_NOTIMPL:
  case JERR_BAD_PRECISION:
  case JERR_CCIR601_NOTIMPL:
  case JERR_COMPONENT_COUNT:
  case JERR_CONVERSION_NOTIMPL:
  case JERR_NOTIMPL:
  case JERR_NOT_COMPILED:
  case JERR_SOF_UNSUPPORTED: return TImageFault::Unsupported;
  case JERR_IMAGE_TOO_BIG:
  case JERR_WIDTH_OVERFLOW: return TImageFault::TooLarge;
  case JERR_OUT_OF_MEMORY: return TImageFault::OutOfMemory;
  default: return TImageFault::Damaged;
  }
}

// A damaged or truncated stream is only a warning to libjpeg, which then
// fills the rest of the page with grey; a reader that must see every coded
// byte turns those warnings into errors.
inline void FailOnDamagedData(j_common_ptr cinfo, int level) {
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

inline void SilentJpeg(j_common_ptr) {}

// The error manager of a reader that must see every coded byte: fatal errors
// and damaged data jump back, nothing is printed. The caller sets the jump
// with setjmp(errors.jump) in its own frame.
inline jpeg_error_mgr *StrictJpegErrors(TJpegErrors &errors) {
  jpeg_std_error(&errors.pub);
  errors.pub.error_exit = FailJpeg;
  errors.pub.emit_message = FailOnDamagedData;
  errors.pub.output_message = SilentJpeg;
  return &errors.pub;
}

// A decompressor destroyed with its scope once created, also after a jump back.
struct TJpegDecompressor {
  jpeg_decompress_struct cinfo{};
  volatile bool created = false;
  TJpegDecompressor() = default;
  TJpegDecompressor(const TJpegDecompressor &) = delete;
  TJpegDecompressor &operator=(const TJpegDecompressor &) = delete;
  ~TJpegDecompressor() {
    if (created)
      jpeg_destroy_decompress(&cinfo);
  }
};
