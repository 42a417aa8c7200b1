#include "RegisterPages.h"
#include "TestImages.h"

#include "imaging/PageSamples.h"
#include "imaging/QualityRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// A quotient exactly halfway goes to the even neighbour: 4002 / 4 = 1000.5 gives 1000, while 4006
// / 4 = 1001.5 gives 1002. The other quotients, such as 4005 / 4 = 1001.25, go to the nearest
// whole number.
TEST(PageSamples, RoundingHalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(4002, 4), 1000);
  EXPECT_EQ(RoundHalfEven(4006, 4), 1002);
  EXPECT_EQ(RoundHalfEven(4005, 4), 1001);
  EXPECT_EQ(RoundHalfEven(4007, 4), 1002);
  EXPECT_EQ(RoundHalfEven(5, 10), 0);
  EXPECT_EQ(RoundHalfEven(15, 10), 2);

  // W = 4002 and 4006: the quarter and three times the rounded quarter.
  EXPECT_EQ(ColorSamplePoints(4002, 3000)[0], (TSamplePoint{1000, 1000}));
  // Three times the rounded quarter is 3 * 1000 = 3000. Rounding 3 * 4002 / 4 = 3001.5 directly
  // would give 3002, so the order of rounding and multiplying matters.
  EXPECT_EQ(ColorSamplePoints(4002, 3000)[1], (TSamplePoint{3000, 1000}));
  EXPECT_EQ(ColorSamplePoints(4006, 3001)[1], (TSamplePoint{3006, 1000}));
  // Rows follow the same rule: 3002 / 4 = 750.5 gives 750, and the lower row is 2 * 750 = 1500,
  // not half the height, 1501.
  const auto light = LightnessSamplePoints(4006, 3002);
  EXPECT_EQ(light[0], (TSamplePoint{1002, 750}));
  EXPECT_EQ(light[1], (TSamplePoint{3006, 750}));
  EXPECT_EQ(light[2], (TSamplePoint{1002, 1500}));
  EXPECT_EQ(light[3], (TSamplePoint{3006, 1500}));
}

// Columns are multiples of bx, the rounded twelfth of the width, and rows are multiples of by, the
// rounded quarter of the height. Position 0 takes columns 1 to 5 in two rows, position 1 takes
// columns 7 to 11 in two rows, and position 2 takes both groups in the first row. Column 6, near
// the middle, is left out.
TEST(PageSamples, BlurSamplesForTheThreeTextPositions) {
  // W = 1206: bx = round(100.5) = 100; H = 802: by = round(200.5) = 200.
  struct Case {
    int textPosition;
    std::vector<TSamplePoint> expected;
  };
  const Case cases[] = {
      {0,
       {{100, 200},
        {200, 200},
        {300, 200},
        {400, 200},
        {500, 200},
        {100, 400},
        {200, 400},
        {300, 400},
        {400, 400},
        {500, 400}}},
      {1,
       {{700, 200},
        {800, 200},
        {900, 200},
        {1000, 200},
        {1100, 200},
        {700, 400},
        {800, 400},
        {900, 400},
        {1000, 400},
        {1100, 400}}},
      {2,
       {{100, 200},
        {200, 200},
        {300, 200},
        {400, 200},
        {500, 200},
        {700, 200},
        {800, 200},
        {900, 200},
        {1000, 200},
        {1100, 200}}},
  };
  for (const Case &c : cases) {
    const auto points = BlurSamplePoints(1206, 802, c.textPosition);
    // Comparing as vectors checks the number and order of the points as well as their values.
    EXPECT_EQ(std::vector<TSamplePoint>(points.begin(), points.end()), c.expected)
        << "text position " << c.textPosition;
  }
  EXPECT_EQ(BlurSamplePoints(1218, 800, 0)[0].x, 102) << "101.5 rounds to 102";
}

TEST(PageSamples, ColourClassificationLooksOnlyAtSamplesAAndB) {
  // 800 x 600: sample A at (200, 200), sample B at (600, 200), both 128 wide.
  struct Case {
    const char *name;
    TRgbImage page;
    TColorDepth expected;
  };
  // The grey patches cover samples A and B exactly, so the red that fills the rest of the page
  // must go unnoticed.
  TRgbImage colourElsewhere = FilledImage(800, 600, 255, 0, 0);
  FillRect(colourElsewhere, 200, 200, 128, 128, 90, 90, 90);
  FillRect(colourElsewhere, 600, 200, 128, 128, 90, 90, 90);
  TRgbImage colourInA = FilledImage(800, 600, 90, 90, 90);
  // 327 = 200 + 128 - 1 is the last column and row of sample A. A difference of one level in one
  // channel is enough for colour, so there is no tolerance.
  FillRect(colourInA, 327, 327, 1, 1, 90, 91, 90);
  TRgbImage colourInB = FilledImage(800, 600, 90, 90, 90);
  FillRect(colourInB, 600, 200, 1, 1, 0, 0, 1);
  // Levels 0 and 1 both pass for black, so this mixed patch still gives cdBW although the rest of
  // the page is light.
  TRgbImage blackB = FilledImage(800, 600, 200, 200, 200);
  FillRect(blackB, 600, 200, 128, 128, 1, 1, 1);
  FillRect(blackB, 610, 210, 5, 5, 0, 0, 0);
  TRgbImage blackAOnly = FilledImage(800, 600, 200, 200, 200);
  FillRect(blackAOnly, 200, 200, 128, 128, 0, 0, 0);
  // Pixel (700, 300) lies inside B, which spans 600 to 727 across and 200 to 327 down. Level 2 is
  // the first that stops B from being black.
  TRgbImage level2InB = FilledImage(800, 600, 0, 0, 0);
  FillRect(level2InB, 700, 300, 1, 1, 2, 2, 2);
  const Case cases[] = {
      {"colour outside both samples does not count", colourElsewhere, cdGrayScale},
      {"one coloured pixel in A", colourInA, cdColor},
      {"one coloured pixel in B", colourInB, cdColor},
      {"B black (levels 0 and 1)", blackB, cdBW},
      {"only B's brightest level counts", blackAOnly, cdGrayScale},
      {"a level-2 pixel in B", level2InB, cdGrayScale},
      {"binarised white page", FilledImage(800, 600, 255, 255, 255), cdGrayScale},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ClassifyColor(c.page.view()), c.expected) << c.name;
}

TEST(PageSamples, PageValues) {
  TProcessResult flat;
  const TRgbImage blank = FilledImage(1200, 800, 240, 240, 240);
  MeasureBlur(blank.view(), 2, flat);
  for (const double b : flat.b_val)
    EXPECT_EQ(b, -1);
  EXPECT_EQ(flat.avgBluriness, 250) << "no sharp sample: 250, not 0";

  // Writing on the left half, the printed table on both: the side the
  // operator names only weights the regions.
  TSheet leftSheet;
  leftSheet.writing = TWriting::LeftSide;
  const TRgbImage leftText = RegisterPagePhoto(2, 11, TShot(), 2400, 1600, leftSheet);
  TProcessResult left, right;
  MeasureBlur(leftText.view(), 0, left);
  MeasureBlur(leftText.view(), 1, right);
  EXPECT_GT(*std::max_element(left.b_val.begin(), left.b_val.begin() + 5), 0);
  EXPECT_EQ(left.b_val, right.b_val);
  EXPECT_EQ(BlurStatusOf(left.avgBluriness), BlurStatusOf(right.avgBluriness));

  TProcessResult light;
  TRgbImage shades = FilledImage(800, 800, 255, 255, 255);
  FillRect(shades, 600, 200, 100, 100, 0, 0, 0); // l2 at (600, 200)
  MeasureLightness(shades.view(), light);
  EXPECT_EQ(light.l_val, (std::array<double, 4>{99, 0, 99, 99}));
  EXPECT_DOUBLE_EQ(light.avgLightness, 74.25);
}

TEST(PageSamples, SamplesBeyondASmallPageReadBlack) {
  // Narrower than 812 and lower than 200: most samples leave the page.
  const TRgbImage page = FilledImage(90, 40, 255, 255, 255);
  // The sample starts at (60, 20) on a 90 x 40 page, so its pixel (29, 19) is the page's last one,
  // (89, 39). One step further right or down reads black.
  const TRgbImage sample = CopySample(page.view(), {60, 20}, 64);
  EXPECT_EQ(sample.pixel(29, 19)[0], 255);
  EXPECT_EQ(sample.pixel(30, 19)[0], 0);
  EXPECT_EQ(sample.pixel(29, 20)[0], 0);
  TProcessResult r;
  MeasureLightness(page.view(), r);
  MeasureBlur(page.view(), 1, r);
  // lx = round(22.5) = 22, ly = 10: l1 overlaps 68 x 30 pixels, l2 24 x 30.
  EXPECT_DOUBLE_EQ(r.l_val[0], 99.0 * 68 * 30 / 10000);
  // l2 starts at 3 * 22 = 66, leaving 90 - 66 = 24 columns. The sum is still divided by the full
  // 100 x 100 pixels, giving 7.128, so the missing part darkens the result.
  EXPECT_DOUBLE_EQ(r.l_val[1], 99.0 * 24 * 30 / 10000);
  // The black filling is neutral and adds no colour, and the white part that B still overlaps
  // keeps it from counting as black.
  EXPECT_EQ(ClassifyColor(page.view()), cdGrayScale);
  // A sample wholly off the page keeps its full size and is all zero.
  const TRgbImage empty = CopySample(page.view(), {200, 200}, 8);
  EXPECT_EQ(empty.pixels, std::vector<uint8_t>(8 * 8 * 3, 0));
}
