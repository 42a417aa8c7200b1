#include "RegisterPages.h"
#include "TestImages.h"

#include "imaging/PageSamples.h"
#include "imaging/QualityRules.h"
#include "imaging/WritingSharpness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {
constexpr int kWidth = 3000, kHeight = 2000;

// Blur sizes are those of a page 6000 pixels across, scaled to the picture.
struct TBlur {
  const char *name;
  double sigma; // Gaussian defocus
  int shake;    // length of a straight motion
  bool across;  // along the rows, else down the columns
  TBlurStatus expected;
};

TRgbImage Blurred(const TRgbImage &photo, const TBlur &blur) {
  TRgbImage image = photo;
  const double scale = photo.width / 6000.0;
  Defocus(image, blur.sigma * scale);
  Shake(image, int(std::lround(blur.shake * scale)), blur.across);
  return image;
}

TBlurStatus Verdict(const TRgbImage &page, int textPosition) {
  TProcessResult r;
  MeasureBlur(page.view(), textPosition, r);
  return BlurStatusOf(r.avgBluriness);
}

// Paper with sensor noise and light falling off towards one side.
TRgbImage Paper(int w, int h, uint32_t seed) {
  TRgbImage page(w, h);
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double level = 228 - 20.0 * x / w + noise(rng);
      uint8_t *p = page.pixel(x, y);
      p[0] = p[1] = p[2] = uint8_t(std::clamp(level, 0.0, 255.0));
    }
  return page;
}

// Darkens the picture by a smooth valley down the middle, as the leaves
// bending into the binding do.
void GutterShadow(TRgbImage &page, double depth, double width) {
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const double d = (x - page.width / 2.0) / width;
      const double f = 1 - depth * std::exp(-d * d);
      uint8_t *p = page.pixel(x, y);
      for (int c = 0; c < 3; ++c)
        p[c] = uint8_t(std::lround(p[c] * f));
    }
}

// Lines of handwriting-like strokes of the given ink.
void Strokes(TRgbImage &page, int x0, int x1, uint8_t ink, double pen, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  for (int line = 0; line < 14; ++line) {
    const double base = page.height * (0.12 + 0.055 * line);
    for (double x = x0; x < x1; x += 0.4) {
      const double y = base + 6 * std::sin(x / 5.0 + line) * (0.5 + 0.5 * std::sin(x / 23.0));
      if (std::fmod(x, 60) > 48) // between words
        continue;
      for (int dy = -int(pen); dy <= int(pen); ++dy)
        for (int dx = -int(pen); dx <= int(pen); ++dx)
          if (dx * dx + dy * dy <= pen * pen) {
            const int px = int(x) + dx, py = int(y) + dy;
            if (px >= 0 && py >= 0 && px < page.width && py < page.height) {
              uint8_t *p = page.pixel(px, py);
              p[0] = p[1] = p[2] = std::min(p[0], ink);
            }
          }
    }
    (void)u;
  }
}

// One content kind under every kind of blur; the table is split by content
// so that each part stays short.
void ExpectBlurTable(const char *content, const TRgbImage &photo, int textPosition) {
  const TBlur blurs[] = {
      {"sharp", 0, 0, false, bsGreen},        {"defocus 6", 6, 0, false, bsRed},
      {"defocus 10", 10, 0, false, bsRed},    {"shake across 45", 0, 45, true, bsRed},
      {"shake down 90", 0, 90, false, bsRed},
  };
  for (const TBlur &blur : blurs)
    EXPECT_EQ(Verdict(Blurred(photo, blur), textPosition), blur.expected)
        << content << ", " << blur.name;
}

TRgbImage Register(TWriting writing, bool greyPaper = false) {
  TSheet sheet;
  sheet.writing = writing;
  if (greyPaper)
    sheet.paper[0] = sheet.paper[1] = 226, sheet.paper[2] = 223;
  TShot shot;
  shot.angle = 0.4;
  return RegisterPagePhoto(5, 17, shot, kWidth, kHeight, sheet);
}
} // namespace

TEST(WritingSharpness, BlurKindsOnAPageWrittenOnTheLeft) {
  ExpectBlurTable("written on the left", Register(TWriting::LeftSide), 0);
}

TEST(WritingSharpness, BlurKindsOnAPageWrittenOnTheRightToldLeft) {
  ExpectBlurTable("written on the right, told left", Register(TWriting::RightSide), 0);
}

TEST(WritingSharpness, BlurKindsOnBothSidesOfNearGreyPaper) {
  ExpectBlurTable("written on both sides, near-grey paper", Register(TWriting::BothSides, true), 2);
}

TEST(WritingSharpness, BlurKindsOnHandwritingAlone) {
  TRgbImage page = Paper(kWidth, kHeight, 9);
  Strokes(page, 120, kWidth - 120, 50, 1.5, 10);
  Defocus(page, 0.5);
  ExpectBlurTable("handwriting on bare paper", page, 2);
}

TEST(WritingSharpness, AVerticalShakeIsCaught) {
  // The printed ruling stays sharp across itself under a shake along it; the
  // writing does not.
  const TRgbImage photo = RegisterPagePhoto(3, 9, TShot(), kWidth, kHeight);
  for (const int length : {45, 60, 90}) {
    const TRgbImage shaken = Blurred(photo, {"", 0, length, false, bsRed});
    EXPECT_EQ(Verdict(shaken, 2), bsRed) << length;
  }
}

TEST(WritingSharpness, OneBlurTwoResolutionsOneVerdict) {
  TShot shot;
  for (const TBlur &blur :
       {TBlur{"sharp", 0, 0, false, bsGreen}, TBlur{"defocus 8", 8, 0, false, bsRed},
        TBlur{"shake across 60", 0, 60, true, bsRed}}) {
    const TRgbImage small = RegisterPagePhoto(4, 21, shot, 2400, 1600);
    const TRgbImage large = RegisterPagePhoto(4, 21, shot, 3600, 2400);
    EXPECT_EQ(Verdict(Blurred(small, blur), 2), blur.expected) << blur.name << ", 2400 across";
    EXPECT_EQ(Verdict(Blurred(large, blur), 2), blur.expected) << blur.name << ", 3600 across";
  }
}

TEST(WritingSharpness, FaintPencilStaysGreen) {
  TRgbImage page = Paper(kWidth, kHeight, 3);
  Strokes(page, 100, kWidth - 100, 185, 1.0, 5); // some 40 levels below the paper
  Defocus(page, 0.5);
  TProcessResult r;
  MeasureBlur(page.view(), 2, r);
  EXPECT_EQ(BlurStatusOf(r.avgBluriness), bsGreen) << r.avgBluriness;
}

TEST(WritingSharpness, BlankPagesAreGreenWithoutRegions) {
  // Bare paper with noise and uneven light, ruled paper, and a gutter shadow
  // in the middle of bare paper: no writing, 250.
  TRgbImage bare = Paper(kWidth, kHeight, 1);
  TRgbImage ruled = Paper(kWidth, kHeight, 2);
  for (int y = 120; y < kHeight - 60; y += 48)
    FillRect(ruled, 60, y, kWidth - 120, 2, 150, 150, 160);
  for (const int x : {300, 1100, 1300, 2100})
    FillRect(ruled, x, 120, 2, kHeight - 200, 150, 150, 160);
  TRgbImage gutter = Paper(kWidth, kHeight, 4);
  GutterShadow(gutter, 0.45, 40);
  TRgbImage narrowGutter = Paper(kWidth, kHeight, 5);
  GutterShadow(narrowGutter, 0.5, 6);
  struct Case {
    const char *name;
    const TRgbImage &page;
  };
  for (const Case &c : {Case{"bare paper", bare}, Case{"ruled paper", ruled},
                        Case{"gutter shadow", gutter}, Case{"narrow gutter", narrowGutter}}) {
    // Printed ruling alone is not writing; blurred, it may be taken for some.
    const bool ruling = &c.page == &ruled;
    for (const double sigma : ruling ? std::vector<double>{0.0} : std::vector<double>{0.0, 3.0}) {
      TRgbImage page = c.page;
      Defocus(page, sigma);
      TProcessResult r;
      MeasureBlur(page.view(), 2, r);
      EXPECT_EQ(BlurStatusOf(r.avgBluriness), bsGreen) << c.name << ", defocus " << sigma;
      if (ruling)
        continue;
      EXPECT_EQ(r.avgBluriness, 250) << c.name << ", defocus " << sigma;
      for (const double b : r.b_val)
        EXPECT_EQ(b, -1) << c.name << ", defocus " << sigma;
    }
  }
}

TEST(WritingSharpness, AGutterShadowBesideWritingIsNotBlur) {
  TRgbImage page = Paper(kWidth, kHeight, 6);
  Strokes(page, 120, kWidth / 2 - 80, 60, 1.5, 7);
  Strokes(page, kWidth / 2 + 80, kWidth - 120, 60, 1.5, 8);
  GutterShadow(page, 0.5, 30);
  Defocus(page, 0.5);
  EXPECT_EQ(Verdict(page, 2), bsGreen);
}

TEST(WritingSharpness, OneHalfDefocusedIsAtLeastYellow) {
  const TRgbImage photo = RegisterPagePhoto(6, 3, TShot(), kWidth, kHeight);
  TRgbImage half = photo;
  TRgbImage blurred = photo;
  Defocus(blurred, 8 * kWidth / 6000.0);
  for (int y = 0; y < kHeight; ++y)
    std::copy(blurred.pixel(kWidth / 2, y), blurred.pixel(kWidth, y) - 0,
              half.pixel(kWidth / 2, y));
  TProcessResult r;
  MeasureBlur(half.view(), 0, r); // told that the sharp side holds the text
  EXPECT_NE(BlurStatusOf(r.avgBluriness), bsGreen) << r.avgBluriness;
  double sharpest = 0;
  for (const double b : r.b_val)
    sharpest = std::max(sharpest, b);
  EXPECT_GE(sharpest, 200) << "the sharp half is still seen sharp";
}

TEST(WritingSharpness, FigureAndEdgeWidthAreOneScale) {
  for (const double width : {3.2, 3.9, 4.8, 9.0, 20.0})
    EXPECT_NEAR(EdgeWidthOfBlurFigure(BlurFigureOfEdgeWidth(width)), width, 1e-9) << width;
  EXPECT_DOUBLE_EQ(BlurFigureOfEdgeWidth(kAllowedEdgeWidth), 200);
  EXPECT_DOUBLE_EQ(BlurFigureOfEdgeWidth(kRedEdgeWidth), 100);
  EXPECT_GT(BlurFigureOfEdgeWidth(3), BlurFigureOfEdgeWidth(4)) << "higher is sharper";
  EXPECT_EQ(BlurFigureText(250, 6000, 4000), QString()) << "a page without writing";
  EXPECT_EQ(BlurFigureText(100, 6000, 4000),
            QStringLiteral("لبه نوشته ها حدود ۶ پیکسل پهن است؛ حد مجاز ۵"));
}
