#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

// A progressive or multi-scan stream is decoded from libjpeg's coefficients of
// the whole image, kept until the last scan; a sequential one needs none of them.
// Known once the header is read.
inline size_t JpegCoefficientBytes(const jpeg_decompress_struct &cinfo) {
  if (!cinfo.progressive_mode && cinfo.comps_in_scan >= cinfo.num_components)
    return 0;
  size_t bytes = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info &comp = cinfo.comp_info[c];
    const size_t h = size_t(std::max(comp.h_samp_factor, 1));
    const size_t v = size_t(std::max(comp.v_samp_factor, 1));
    const size_t across = (size_t(comp.width_in_blocks) + h - 1) / h * h;
    const size_t down = (size_t(comp.height_in_blocks) + v - 1) / v * v;
    bytes += across * down * sizeof(JBLOCK);
  }
  return bytes;
}
