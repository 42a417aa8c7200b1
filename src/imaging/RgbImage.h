#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A window on 24-bit RGB pixels (R, G, B bytes; row 0 is the top row). The
// rows need not be contiguous, so a crop is only a different window.
struct TRgbView {
  uint8_t *data = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0; // bytes from one row to the next

  uint8_t *row(int y) const { return data + y * stride; }
  uint8_t *pixel(int x, int y) const { return row(y) + 3 * x; }
  TRgbView window(int x, int y, int w, int h) const { return {pixel(x, y), w, h, stride}; }
};

// An owned, contiguous RGB image: samples and whole decoded pictures.
struct TRgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels; // width * height * 3 bytes

  TRgbImage() = default;
  TRgbImage(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 3, 0) {}
  uint8_t *row(int y) { return pixels.data() + size_t(y) * size_t(width) * 3; }
  const uint8_t *row(int y) const { return pixels.data() + size_t(y) * size_t(width) * 3; }
  uint8_t *pixel(int x, int y) { return row(y) + 3 * x; }
  const uint8_t *pixel(int x, int y) const { return row(y) + 3 * x; }
  // The measures take views; a const image is only ever read through one.
  TRgbView view() const {
    return {const_cast<uint8_t *>(pixels.data()), width, height, ptrdiff_t(width) * 3};
  }
};
