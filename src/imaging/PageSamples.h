#pragma once

#include "imaging/ProcessResult.h"
#include "imaging/RgbImage.h"

#include <array>

// Where a page is sampled and how the samples make the page's values. W and H
// are the page size after the quarter turn.

constexpr int kColorSampleSize = 128;
constexpr int kLightnessSampleSize = 100;
constexpr int kBlurSampleSize = 64;

struct TSamplePoint {
  int x = 0;
  int y = 0;
  bool operator==(const TSamplePoint &) const = default;
};

// numerator / denominator to the nearest integer, exact halves to the even
// one (both arguments non-negative, denominator positive).
int RoundHalfEven(int64_t numerator, int64_t denominator);

// Samples A and B of the colour classification.
std::array<TSamplePoint, 2> ColorSamplePoints(int W, int H);
std::array<TSamplePoint, 4> LightnessSamplePoints(int W, int H);
// textPosition: 0 text on the left, 1 on the right, 2 on both sides.
std::array<TSamplePoint, 10> BlurSamplePoints(int W, int H, int textPosition);

// A size x size copy of the page at the point; black where it leaves the page.
TRgbImage CopySample(const TRgbView &page, TSamplePoint at, int size);

TColorDepth ClassifyColor(const TRgbView &page);
// Fills l_val and avgLightness.
void MeasureLightness(const TRgbView &page, TProcessResult &result);
// Fills b_val with the figures of the ten regions of the page and
// avgBluriness with the page's (WritingSharpness.h).
void MeasureBlur(const TRgbView &page, int textPosition, TProcessResult &result);
