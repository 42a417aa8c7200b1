#include "imaging/QualityRules.h"

#include "imaging/TImPro.h"

#include <algorithm>
#include <cmath>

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

namespace {
constexpr double kEdgeWidthBase = 2 * kAllowedEdgeWidth - kRedEdgeWidth;

QString PersianNumber(double value, int decimals) {
  QString text = QString::number(value, 'f', decimals);
  for (QChar &c : text)
    if (c.isDigit())
      c = QChar(0x06F0 + c.digitValue());
    else if (c == QLatin1Char('.'))
      c = QChar(0x066B); // the Persian decimal separator
  return text;
}
} // namespace

double BlurFigureOfEdgeWidth(double width) {
  const double excess = width - kEdgeWidthBase;
  if (excess <= 0)
    return 999;
  return std::clamp(200 * (kAllowedEdgeWidth - kEdgeWidthBase) / excess, 1.0, 999.0);
}

double EdgeWidthOfBlurFigure(double figure) {
  return kEdgeWidthBase + 200 * (kAllowedEdgeWidth - kEdgeWidthBase) / figure;
}

QString BlurFigureText(double avgBluriness, int pageWidth, int pageHeight) {
  if (avgBluriness <= 0 || avgBluriness == 250)
    return {};
  const double scale = std::max(pageWidth, pageHeight) / kSharpnessPageWidth;
  if (scale <= 0)
    return {};
  // In the photograph's own pixels, as the operator sees them when zooming in.
  const auto seen = [&](double paperWidth) {
    const double width = std::max(0.0, paperWidth) * scale;
    return std::sqrt(width * width + kCameraEdgeWidth * kCameraEdgeWidth);
  };
  const double width = seen(EdgeWidthOfBlurFigure(avgBluriness));
  const double allowed = seen(kAllowedEdgeWidth);
  // Whole pixels, unless they would make a wider edge look as wide as the limit.
  const int decimals = std::llround(width) == std::llround(allowed) ? 1 : 0;
  return QStringLiteral("لبه نوشته ها حدود %1 پیکسل پهن است؛ حد مجاز %2")
      .arg(PersianNumber(width, decimals), PersianNumber(allowed, decimals));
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
