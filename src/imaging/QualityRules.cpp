/*
 * Turns the measurements of a page into pass flags, colour grades and one overall status. Both
 * entry points store the single checks first and derive the status from them last.
 */
#include "imaging/QualityRules.h"

#include "imaging/TImPro.h"

// A width of exactly 5000 passes only under AtLeastMinWidth.
bool SizeIsOk(int32_t width, TSizeRule rule) {
  return rule == TSizeRule::AtLeastMinWidth ? width >= MinPageWidth : width > MinPageWidth;
}

bool ColorIsOk(TColorDepth colorDepth) {
  return colorDepth == cdColor;
}

TLightStatus LightStatusOf(double avgLightness) {
  // A limit belongs to the better grade: 40 is yellow and 60 is green.
  if (avgLightness < 40)
    return lsRed;
  return avgLightness < 60 ? lsYellow : lsGreen;
}

TBlurStatus BlurStatusOf(double avgBluriness) {
  // Higher means sharper; 100 is already yellow and 200 green.
  if (avgBluriness < 100)
    return bsRed;
  return avgBluriness < 200 ? bsYellow : bsGreen;
}

int32_t QualityStatusOf(bool sizeIsOk, bool colorIsOk, TLightStatus lightStatus,
                        TBlurStatus blurStatus) {
  // One failure outweighs every good grade, so this test comes before the yellow one.
  if (!sizeIsOk || !colorIsOk || lightStatus == lsRed || blurStatus == bsRed)
    return 3;
  if (lightStatus == lsYellow || blurStatus == bsYellow)
    return 2;
  return 1;
}

void ApplyPageChecks(TPageChecks &checks, const TProcessResult &result, TSizeRule rule,
                     const TImPro &switches) {
  checks.sizeIsOk = SizeIsOk(result.WID, rule);
  checks.colorIsOk = switches.CheckColorDepth ? ColorIsOk(result.ColorDepth) : true;
  // A skipped check still counts: an lsRed already in checks makes the status 3.
  if (switches.CheckLightness)
    checks.lightStatus = LightStatusOf(result.avgLightness);
  if (switches.CheclBluriness)
    checks.blurStatus = BlurStatusOf(result.avgBluriness);
  checks.status =
      QualityStatusOf(checks.sizeIsOk, checks.colorIsOk, checks.lightStatus, checks.blurStatus);
}

TPageChecks PageChecks(const TProcessResult &result, TSizeRule rule) {
  TPageChecks checks;
  checks.sizeIsOk = SizeIsOk(result.WID, rule);
  checks.colorIsOk = ColorIsOk(result.ColorDepth);
  checks.lightStatus = LightStatusOf(result.avgLightness);
  checks.blurStatus = BlurStatusOf(result.avgBluriness);
  checks.status =
      QualityStatusOf(checks.sizeIsOk, checks.colorIsOk, checks.lightStatus, checks.blurStatus);
  return checks;
}
