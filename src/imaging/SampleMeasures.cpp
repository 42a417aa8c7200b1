#include "imaging/SampleMeasures.h"

#include <array>
#include <cmath>
#include <vector>

namespace {
// round(99 * v / 255); 99 * v / 255 never ends in an exact half.
constexpr std::array<uint8_t, 256> kValueScale = [] {
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v)
    table[v] = static_cast<uint8_t>((2 * 99 * v + 255) / 510);
  return table;
}();
} // namespace

double SampleLightness(const TRgbView &sample) {
  const int64_t pixels = int64_t(sample.width) * sample.height;
  if (pixels == 0)
    return 0;
  int64_t sum = 0;
  for (int y = 0; y < sample.height; ++y) {
    const uint8_t *p = sample.row(y);
    for (int x = 0; x < sample.width; ++x, p += 3) {
      uint8_t v = p[0] > p[1] ? p[0] : p[1];
      v = v > p[2] ? v : p[2];
      sum += kValueScale[v];
    }
  }
  return double(sum) / double(pixels);
}

double SampleBlur(const TRgbView &sample) {
  const int w = sample.width;
  const int h = sample.height;
  if (w == 0 || h == 0)
    return 0;
  std::vector<int> grey(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const uint8_t *p = sample.row(y);
    for (int x = 0; x < w; ++x, p += 3)
      grey[size_t(y) * w + x] = (21 * p[0] + 71 * p[1] + 8 * p[2]) / 100;
  }
  auto g = [&](int x, int y) { return grey[size_t(y) * w + x]; };
  std::vector<uint8_t> edge(size_t(w) * h, 0);
  for (int y = 1; y <= h - 2; ++y)
    for (int x = 1; x <= w - 2; ++x) {
      const int gx = (g(x + 1, y - 1) + 2 * g(x + 1, y) + g(x + 1, y + 1)) -
                     (g(x - 1, y - 1) + 2 * g(x - 1, y) + g(x - 1, y + 1));
      const int gy = (g(x - 1, y + 1) + 2 * g(x, y + 1) + g(x + 1, y + 1)) -
                     (g(x - 1, y - 1) + 2 * g(x, y - 1) + g(x + 1, y - 1));
      const double magnitude = std::sqrt(double(gx * gx + gy * gy)) / 4;
      // The stored edge keeps only its low eight bits: 270 becomes 14.
      edge[size_t(y) * w + x] = static_cast<uint8_t>(static_cast<int>(magnitude) & 0xFF);
    }
  for (int y = 0; y < h; ++y) {
    uint8_t *p = sample.row(y);
    for (int x = 0; x < w; ++x, p += 3)
      p[0] = p[1] = p[2] = edge[size_t(y) * w + x];
  }
  // Other tools compare these figures exactly: the sums run row by row, left
  // to right, in double precision.
  const double n = double(w) * double(h);
  double sum = 0;
  for (const uint8_t e : edge)
    sum += e;
  const double mean = sum / n;
  double squares = 0;
  for (const uint8_t e : edge)
    squares += (e - mean) * (e - mean);
  const double variance = squares / n;
  return variance >= 50 ? variance : -1;
}

void SampleColorTest(const TRgbView &sample, bool &isColored, int &maxColor) {
  isColored = false;
  maxColor = 0;
  for (int y = 0; y < sample.height; ++y) {
    const uint8_t *p = sample.row(y);
    for (int x = 0; x < sample.width; ++x, p += 3) {
      if (p[0] != p[1] || p[0] != p[2]) {
        isColored = true;
        return;
      }
      if (p[0] > maxColor)
        maxColor = p[0];
    }
  }
}
