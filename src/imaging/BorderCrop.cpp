#include "imaging/BorderCrop.h"

#include "imaging/PageSamples.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
struct TTap {
  int first;
  int second;
  int weight; // of the second, out of 256
};

// Source positions of the result pixels, on a grid that starts at the first
// source pixel: at the usual tenfold scale every position is a whole source
// row, and only a tenth of the page's rows is read.
std::vector<TTap> Taps(int sourceSize, int targetSize) {
  std::vector<TTap> taps(static_cast<size_t>(targetSize));
  const double scale = double(sourceSize) / targetSize;
  for (int i = 0; i < targetSize; ++i) {
    const double position = std::min(i * scale, double(sourceSize - 1));
    const int first = static_cast<int>(position);
    taps[i] = {first, std::min(first + 1, sourceSize - 1),
               static_cast<int>(std::lround((position - first) * 256))};
  }
  return taps;
}

// Left (or Top) and Right (or Bottom) over one direction's brightness sums.
std::pair<int, int> ContentSpan(const std::vector<int64_t> &sums) {
  const int n = static_cast<int>(sums.size());
  double mean = 0;
  for (const int64_t s : sums)
    mean += double(s);
  mean = n > 0 ? mean / n : 0;
  auto ordinary = [&](int i) { return std::fabs(double(sums[i]) - mean) < mean / 2; };
  int first = n - 1;
  for (int i = 0; i <= n - 2; ++i)
    if (ordinary(i) && ordinary(i + 1)) {
      first = i;
      break;
    }
  int last = 0;
  for (int i = n - 1; i >= 1; --i)
    if (ordinary(i) && ordinary(i - 1)) {
      last = i;
      break;
    }
  return {first, last};
}
} // namespace

TRgbImage ReduceTenfold(const TRgbView &page) {
  TRgbImage reduced(RoundHalfEven(page.width, 10), RoundHalfEven(page.height, 10));
  if (reduced.width == 0 || reduced.height == 0)
    return reduced;
  const std::vector<TTap> columns = Taps(page.width, reduced.width);
  const std::vector<TTap> rows = Taps(page.height, reduced.height);
  for (int y = 0; y < reduced.height; ++y) {
    const uint8_t *upper = page.row(rows[y].first);
    const int wy = rows[y].weight;
    const uint8_t *lower = wy > 0 ? page.row(rows[y].second) : upper;
    uint8_t *out = reduced.row(y);
    for (const TTap &c : columns) {
      for (int k = 0; k < 3; ++k) {
        const int top =
            upper[3 * c.first + k] * (256 - c.weight) + upper[3 * c.second + k] * c.weight;
        const int bottom =
            lower[3 * c.first + k] * (256 - c.weight) + lower[3 * c.second + k] * c.weight;
        *out++ = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
      }
    }
  }
  return reduced;
}

TCropRect DetectContent(const TRgbView &reduced) {
  std::vector<int64_t> rowSums(size_t(reduced.height), 0);
  std::vector<int64_t> columnSums(size_t(reduced.width), 0);
  for (int y = 0; y < reduced.height; ++y) {
    const uint8_t *p = reduced.row(y);
    for (int x = 0; x < reduced.width; ++x, p += 3) {
      const int brightness = (p[0] + p[1] + p[2]) / 3;
      rowSums[y] += brightness;
      columnSums[x] += brightness;
    }
  }
  const auto [left, right] = ContentSpan(columnSums);
  const auto [top, bottom] = ContentSpan(rowSums);
  return {left, top, right, bottom};
}

TCropDecision DecideCrop(const TCropRect &detected, int W, int H) {
  // round(v * 9.8) and round(v * 10.2) never meet an exact half.
  auto shrink = [](int v) { return v <= 0 ? 0 : RoundHalfEven(int64_t(v) * 98, 10); };
  auto grow = [](int v) { return v <= 0 ? 0 : RoundHalfEven(int64_t(v) * 102, 10); };
  const TCropRect box{shrink(detected.left), shrink(detected.top),
                      std::min(grow(detected.right), W), std::min(grow(detected.bottom), H)};
  const TCropRect whole{0, 0, W - 1, H - 1};
  if (box.left < 5 && box.top < 5 && W - box.right < 5 && H - box.bottom < 5)
    return {false, false, whole};
  // A reversed box leaves the page whole, yet the record reports a crop.
  if (box.right < box.left || box.bottom < box.top)
    return {true, false, whole};
  return {true, true, box};
}

TCropDecision FindCrop(const TRgbView &page) {
  const TRgbImage reduced = ReduceTenfold(page);
  return DecideCrop(DetectContent(reduced.view()), page.width, page.height);
}
