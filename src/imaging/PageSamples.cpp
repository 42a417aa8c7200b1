#include "imaging/PageSamples.h"

#include "imaging/SampleMeasures.h"
#include "imaging/WritingSharpness.h"

#include <algorithm>
#include <cstring>

// 10 / 4 leaves an exact half and stays at the even 2; 14 / 4 goes from the odd 3 up to 4.
int RoundHalfEven(int64_t numerator, int64_t denominator) {
  int64_t quotient = numerator / denominator;
  const int64_t twiceRest = 2 * (numerator % denominator);
  if (twiceRest > denominator || (twiceRest == denominator && quotient % 2 != 0))
    ++quotient;
  return static_cast<int>(quotient);
}

std::array<TSamplePoint, 2> ColorSamplePoints(int W, int H) {
  const int cx = RoundHalfEven(W, 4);
  const int cy = RoundHalfEven(H, 3);
  // Three times the rounded quarter, not the rounded three quarters.
  return {{{cx, cy}, {3 * cx, cy}}};
}

std::array<TSamplePoint, 4> LightnessSamplePoints(int W, int H) {
  const int lx = RoundHalfEven(W, 4);
  const int ly = RoundHalfEven(H, 4);
  return {{{lx, ly}, {3 * lx, ly}, {lx, 2 * ly}, {3 * lx, 2 * ly}}};
}

std::array<TSamplePoint, 10> BlurSamplePoints(int W, int H, int textPosition) {
  const int bx = RoundHalfEven(W, 12);
  const int by = RoundHalfEven(H, 4);
  std::array<TSamplePoint, 10> points;
  for (int i = 0; i < 5; ++i) {
    switch (textPosition) {
    case 0: // two rows of five on the left
      points[i] = {(i + 1) * bx, by};
      points[i + 5] = {(i + 1) * bx, 2 * by};
      break;
    case 1: // two rows of five on the right
      points[i] = {(i + 7) * bx, by};
      points[i + 5] = {(i + 7) * bx, 2 * by};
      break;
    // Any value other than 0 or 1 lands here; the columns are twelfths 1 to 5 and 7 to 11.
    default: // one row of ten across both sides, skipping the middle twelfth
      points[i] = {(i + 1) * bx, by};
      points[i + 5] = {(i + 7) * bx, by};
      break;
    }
  }
  return points;
}

TRgbImage CopySample(const TRgbView &page, TSamplePoint at, int size) {
  TRgbImage sample(size, size);
  const int x0 = std::max(at.x, 0);
  const int x1 = std::min(at.x + size, page.width);
  const int y0 = std::max(at.y, 0);
  const int y1 = std::min(at.y + size, page.height);
  // Without this return a negative width would turn into a huge memcpy size; an empty row range
  // merely skips the loop. At x = 950 on a page 1000 wide, 50 columns are copied.
  if (x0 >= x1)
    return sample;
  for (int y = y0; y < y1; ++y)
    std::memcpy(sample.pixel(x0 - at.x, y - at.y), page.pixel(x0, y), size_t(x1 - x0) * 3);
  return sample;
}

TColorDepth ClassifyColor(const TRgbView &page) {
  const auto points = ColorSamplePoints(page.width, page.height);
  bool isColored = false;
  int maxColor = 0;
  SampleColorTest(CopySample(page, points[0], kColorSampleSize).view(), isColored, maxColor);
  // One coloured sample settles the answer, so the second is copied only when the first is not
  // coloured.
  if (isColored)
    return cdColor;
  SampleColorTest(CopySample(page, points[1], kColorSampleSize).view(), isColored, maxColor);
  if (isColored)
    return cdColor;
  return maxColor <= 1 ? cdBW : cdGrayScale;
}

void MeasureLightness(const TRgbView &page, TProcessResult &result) {
  const auto points = LightnessSamplePoints(page.width, page.height);
  for (size_t i = 0; i < points.size(); ++i)
    result.l_val[i] = SampleLightness(CopySample(page, points[i], kLightnessSampleSize).view());
  result.avgLightness = (result.l_val[0] + result.l_val[1] + result.l_val[2] + result.l_val[3]) / 4;
}

void MeasureBlur(const TRgbView &page, int textPosition, TProcessResult &result) {
  const TWritingSharpness sharpness = MeasureWritingSharpness(page, textPosition);
  result.b_val = sharpness.regions;
  result.avgBluriness = sharpness.page;
}
