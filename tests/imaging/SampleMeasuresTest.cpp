/*
 * Checks the lightness, blur and colour measures of TImPro against small images whose results can
 * be worked out by hand or bounded. The blur samples are built in steps from noisy paper, pen
 * strokes and a printed line, then blurred with Defocus or Shake. GetBluriness writes its edge
 * values over the sample it is given, so samples are finished and copied before they are measured,
 * and some tests read those values back afterwards.
 */
#include "RegisterPages.h"
#include "TestImages.h"

#include "imaging/TImPro.h"

#include <gtest/gtest.h>

// The brightest channel is scaled from 255 to 99: 128 * 99 / 255 = 49.69, expected as 50. The half
// and half sample expects 49.5, so rounding belongs to the single pixel and the mean is left
// unrounded.
TEST(SampleLightness, ScaleFromBlackTo99) {
  struct Case {
    const char *name;
    TRgbImage sample;
    double expected;
  };
  TRgbImage halves = FilledImage(10, 10, 0, 0, 0);
  FillRect(halves, 0, 0, 10, 5, 255, 255, 255);
  const Case cases[] = {
      {"white paper", FilledImage(100, 100, 255, 255, 255), 99},
      {"black", FilledImage(100, 100, 0, 0, 0), 0},
      {"pure red: the brightest channel counts", FilledImage(100, 100, 255, 0, 0), 99},
      {"grey 128 rounds 49.69 up", FilledImage(7, 3, 128, 128, 128), 50},
      {"half white, half black", halves, 49.5},
      {"no pixels", TRgbImage(0, 0), 0},
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(TImPro::GetLighthness(c.sample.view()), c.expected) << c.name;
}

TEST(SampleBlur, FlatSamplesAreMinusOne) {
  for (const uint8_t level : {0, 128, 255}) {
    TRgbImage flat = FilledImage(64, 64, level, level, level);
    EXPECT_EQ(TImPro::GetBluriness(flat.view()), -1) << int(level);
  }
  // A sample without pixels gives 0, which keeps it distinct from the -1 of a flat one.
  TRgbImage empty(0, 0);
  EXPECT_EQ(TImPro::GetBluriness(empty.view()), 0);
}

namespace {
// Paper of a photograph: grey 220 and its noise.
TRgbImage Paper(uint32_t seed) {
  TRgbImage paper = NoiseImage(64, 64, seed);
  // The remainder runs from 0 to 8, so values stay within 216 to 224. Each channel varies by
  // itself.
  for (uint8_t &v : paper.pixels)
    v = uint8_t(216 + v % 9);
  return paper;
}

// Pen strokes: a slanted, a steep and a level one, 5 pixels thick.
void Write(TRgbImage &sample) {
  // All three strokes stay inside the 64 x 64 sample: the slanted one ends near (52, 34), the
  // steep one near (42, 56).
  for (int t = 0; t < 40; ++t) {
    FillRect(sample, 8 + t, 10 + t / 2, 5, 5, 30, 40, 100);
    FillRect(sample, 50 - t / 3, 12 + t, 5, 5, 30, 40, 100);
    FillRect(sample, 10 + t, 48, 5, 5, 30, 40, 100);
  }
}

// A printed table line across the sample, 4 pixels thick.
void Rule(TRgbImage &sample, uint8_t level) {
  // The line spans the full width, so it has no ends that would add edges of another direction.
  FillRect(sample, 0, 30, 64, 4, level, level, level);
}
} // namespace

TEST(SampleBlur, FlatOnlyWithoutInk) {
  struct Case {
    const char *name;
    TRgbImage sample;
    double atLeast, below; // the expected value lies in [atLeast, below); -1 for flat
  };
  std::vector<Case> cases;
  cases.push_back({"blank paper", Paper(1), -1, -1});
  TRgbImage faint = Paper(2);
  // Level 200 is only about 20 below the paper, which must still count as no ink.
  Rule(faint, 200);
  cases.push_back({"faint printed ruling", faint, -1, -1});
  TRgbImage written = Paper(3);
  Write(written);
  cases.push_back({"sharp writing", written, 200, 1e9});
  // Each case stores its own copy, so this image can be blurred further without changing the cases
  // already added.
  TRgbImage defocused = written;
  Defocus(defocused, 4);
  cases.push_back({"defocused writing", defocused, 0, 100});
  // This comes on top of the first blur. Sigmas add as squares, so the total is about sqrt(16 +
  // 36) = 7.2.
  Defocus(defocused, 6);
  cases.push_back({"writing out of focus: its edges vary by less than 50", defocused, 0, 50});
  TRgbImage ruled = Paper(4);
  // At level 40 the line is as dark as ink, yet a sharp line without writing is expected to be
  // flat; only its blurred form below gets a value.
  Rule(ruled, 40);
  cases.push_back({"a sharp printed line alone", ruled, -1, -1});
  TRgbImage blurredLine = ruled;
  Defocus(blurredLine, 4);
  cases.push_back({"a defocused printed line alone", blurredLine, 0, 200});
  // Shaken along the line: the line stays sharp, the writing does not, and
  // the sample is judged by the writing.
  TRgbImage shaken = Paper(5);
  Write(shaken);
  Shake(shaken, 40, true);
  Rule(shaken, 40);
  cases.push_back({"writing shaken along a sharp line", shaken, 0, 100});
  for (Case &c : cases) {
    const double value = TImPro::GetBluriness(c.sample.view());
    // A negative bound stands for the flat marker, which must match exactly instead of lying in a
    // range.
    if (c.atLeast < 0) {
      EXPECT_EQ(value, -1) << c.name;
      continue;
    }
    EXPECT_GE(value, c.atLeast) << c.name;
    EXPECT_LT(value, c.below) << c.name;
  }
}

TEST(SampleBlur, EdgeAboveByteWrapsAround) {
  // A full-contrast diagonal: sqrt(765^2 + 765^2) / 4 = 270.4, stored as 270 - 256 = 14.
  TRgbImage sample = FilledImage(3, 3, 0, 0, 0);
  // White covers (0, 0), (1, 0) and (0, 1). Around the centre the left column weighs 255 + 2 * 255
  // = 765 and so does the top row, against zero on the opposite sides. Only the centre of a 3 x 3
  // image has all its neighbours, so it alone gets an edge value.
  FillRect(sample, 0, 0, 2, 1, 255, 255, 255);
  FillRect(sample, 0, 1, 1, 1, 255, 255, 255);
  EXPECT_EQ(TImPro::GetBluriness(sample.view()), -1) << "one small edge value is flat";
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const uint8_t expected = x == 1 && y == 1 ? 14 : 0;
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(sample.pixel(x, y)[c], expected) << x << "," << y;
    }
}

TEST(SampleBlur, VarianceOfAVerticalEdge) {
  // Black left half, white right half: columns 31 and 32 of rows 1..62 carry
  // 1020 / 4 = 255; everything else, the zero ring included, is 0.
  TRgbImage sample = FilledImage(64, 64, 0, 0, 0);
  FillRect(sample, 32, 0, 32, 64, 255, 255, 255);
  // Two columns of 62 rows make 124 of the 4096 pixels. A value that is 255 with share p and 0
  // otherwise has variance 255 * 255 * p * (1 - p), here about 1909.
  const double p = 124.0 / 4096.0;
  EXPECT_NEAR(TImPro::GetBluriness(sample.view()), 255.0 * 255.0 * p * (1 - p), 1e-9);
  EXPECT_EQ(sample.pixel(31, 10)[0], 255);
  EXPECT_EQ(sample.pixel(32, 10)[1], 255);
  EXPECT_EQ(sample.pixel(31, 0)[2], 0) << "outer ring stays zero";
  EXPECT_EQ(sample.pixel(10, 10)[0], 0);
}

TEST(SampleColorTest, GreyLevelsAndTheFirstColouredPixel) {
  struct Case {
    const char *name;
    TRgbImage sample;
    bool colored;
    int maxColor;
  };
  TRgbImage grey = FilledImage(8, 8, 30, 30, 30);
  FillRect(grey, 5, 6, 1, 1, 200, 200, 200);
  // Colour in the very first pixel leaves no grey seen before it, hence 0. In the next sample the
  // coloured pixel comes last, so the 40 of the earlier ones stands.
  TRgbImage redFirst = FilledImage(8, 8, 250, 250, 250);
  FillRect(redFirst, 0, 0, 1, 1, 255, 0, 0);
  TRgbImage blueLast = FilledImage(8, 8, 40, 40, 40);
  FillRect(blueLast, 7, 7, 1, 1, 40, 40, 41);
  const Case cases[] = {
      {"grey: brightest level", grey, false, 200},
      {"scan stops at once: later grey does not count", redFirst, true, 0},
      {"one channel off by one in the last pixel", blueLast, true, 40},
      {"black", FilledImage(4, 4, 0, 0, 0), false, 0},
  };
  for (const Case &c : cases) {
    // Both outputs start at values the case does not expect, so a call that leaves one unset
    // fails.
    bool colored = !c.colored;
    int maxColor = -1;
    TImPro::GetColorDepth(c.sample.view(), colored, maxColor);
    EXPECT_EQ(colored, c.colored) << c.name;
    EXPECT_EQ(maxColor, c.maxColor) << c.name;
  }
}
