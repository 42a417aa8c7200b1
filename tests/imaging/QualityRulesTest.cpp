/*
 * Checks how measured values become verdicts and how the verdicts combine into one status. The
 * first test probes both sides of the thresholds, the second feeds verdicts straight into the
 * combination, and the third goes from a result record to the final status under different size
 * rules and switches.
 */
#include "imaging/QualityRules.h"
#include "imaging/TImPro.h"

#include <gtest/gtest.h>

TEST(QualityRules, ThresholdsOfTheFourChecks) {
  // The two rules differ only at exactly 5000 pixels, which AtLeastMinWidth accepts and
  // AboveMinWidth refuses.
  EXPECT_TRUE(SizeIsOk(5000, TSizeRule::AtLeastMinWidth));
  EXPECT_FALSE(SizeIsOk(4999, TSizeRule::AtLeastMinWidth));
  EXPECT_FALSE(SizeIsOk(5000, TSizeRule::AboveMinWidth));
  EXPECT_TRUE(SizeIsOk(5001, TSizeRule::AboveMinWidth));

  // A threshold belongs to the better side: 39.999 is red and 40 is yellow, 59.999 is yellow and
  // 60 is green.
  const std::pair<double, TLightStatus> light[] = {{0, lsRed},     {39.999, lsRed},
                                                   {40, lsYellow}, {59.999, lsYellow},
                                                   {60, lsGreen},  {99, lsGreen}};
  for (const auto &[value, status] : light)
    EXPECT_EQ(LightStatusOf(value), status) << value;
  const std::pair<double, TBlurStatus> blur[] = {{-1, bsRed},     {99.99, bsRed},
                                                 {100, bsYellow}, {199.99, bsYellow},
                                                 {200, bsGreen},  {250, bsGreen}};
  for (const auto &[value, status] : blur)
    EXPECT_EQ(BlurStatusOf(value), status) << value;

  EXPECT_TRUE(ColorIsOk(cdColor));
  EXPECT_FALSE(ColorIsOk(cdGrayScale));
  EXPECT_FALSE(ColorIsOk(cdBW));
}

// The worst result decides: any failure gives 3, otherwise any yellow gives 2, otherwise 1. Size
// and colour have no middle grade, so either one failing leads straight to 3.
TEST(QualityRules, StatusFromTheFourResults) {
  struct Case {
    bool size, color;
    TLightStatus light;
    TBlurStatus blur;
    int32_t status;
  };
  const Case cases[] = {
      {true, true, lsGreen, bsGreen, 1},  {true, true, lsYellow, bsGreen, 2},
      {true, true, lsGreen, bsYellow, 2}, {true, true, lsYellow, bsYellow, 2},
      {true, true, lsRed, bsGreen, 3},    {true, true, lsGreen, bsRed, 3},
      {false, true, lsGreen, bsGreen, 3}, {true, false, lsGreen, bsGreen, 3},
      {true, true, lsYellow, bsRed, 3},
  };
  for (const Case &c : cases)
    EXPECT_EQ(QualityStatusOf(c.size, c.color, c.light, c.blur), c.status)
        << c.size << c.color << int(c.light) << int(c.blur);
}

TEST(QualityRules, SizeRuleAndSwitchesPerPlace) {
  TProcessResult r;
  r.WID = 5000;
  r.ColorDepth = cdColor;
  r.avgLightness = 70;
  r.avgBluriness = 250; // all ten blur samples flat
  EXPECT_EQ(PageChecks(r, TSizeRule::AtLeastMinWidth).status, 1);
  EXPECT_EQ(PageChecks(r, TSizeRule::AboveMinWidth).status, 3);

  TImPro switches;
  switches.CheckColorDepth = switches.CheckLightness = switches.CheclBluriness = true;
  r.ColorDepth = cdGrayScale;
  TPageChecks checks;
  ApplyPageChecks(checks, r, TSizeRule::AtLeastMinWidth, switches);
  EXPECT_FALSE(checks.colorIsOk);
  EXPECT_EQ(checks.status, 3);

  // Checks switched off leave their fields; colour then counts as fine.
  TImPro off;
  TPageChecks kept;
  kept.lightStatus = lsYellow;
  kept.blurStatus = bsRed;
  // Would be red if the check ran, so the yellow expected below proves that the field was left
  // alone.
  r.avgLightness = 10;
  // The record is still grey from above, yet colour passes because its check is off. The status is
  // 3 all the same, since the kept red blur verdict still counts.
  ApplyPageChecks(kept, r, TSizeRule::AtLeastMinWidth, off);
  EXPECT_TRUE(kept.colorIsOk);
  EXPECT_EQ(kept.lightStatus, lsYellow);
  EXPECT_EQ(kept.blurStatus, bsRed);
  EXPECT_EQ(kept.status, 3);
}
