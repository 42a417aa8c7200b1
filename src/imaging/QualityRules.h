#pragma once

#include "imaging/ProcessResult.h"

#include <QString>

#include <cstdint>

class TImPro;

// The minimum page width of the whole system, in pixels.
constexpr int32_t MinPageWidth = 5000;

enum TLightStatus : uint8_t { lsGreen = 0, lsYellow = 1, lsRed = 2 };
enum TBlurStatus : uint8_t { bsGreen = 0, bsYellow = 1, bsRed = 2 };

// Batch processing accepts a page exactly MinPageWidth wide; page replacement
// and the catalogue update of a replaced page require more.
enum class TSizeRule { AtLeastMinWidth, AboveMinWidth };

bool SizeIsOk(int32_t width, TSizeRule rule);
bool ColorIsOk(TColorDepth colorDepth);
TLightStatus LightStatusOf(double avgLightness);
TBlurStatus BlurStatusOf(double avgBluriness);

// The blur figures (b1..b10, avgBluriness) stand for the width the blur gives
// the edges of the writing on the paper, in pixels of a page 6000 pixels
// across (the long side), what the camera leaves of a sharp edge taken out
// (kCameraEdgeWidth, in the photograph's own pixels, removed in squares):
// figure = 200 * (allowed - base) / (width - base), kept within 1..999, base
// = 2 * allowed - red. Edges kAllowedEdgeWidth wide give 200 (the least that is
// green), kRedEdgeWidth wide 100 (the least that is yellow); 250 is also the
// figure of a page without writing.
constexpr double kSharpnessPageWidth = 6000;
constexpr double kAllowedEdgeWidth = 3.9;
constexpr double kRedEdgeWidth = 4.8;
constexpr double kCameraEdgeWidth = 3.3;
double BlurFigureOfEdgeWidth(double width);
// The inverse: the edge width, at 6000 pixels across, that a figure stands for.
double EdgeWidthOfBlurFigure(double figure);
// For the operator: how wide the edges of the writing are in the page's own
// pixels and how wide they may be, for example "لبه نوشته ها حدود ۹ پیکسل پهن
// است؛ حد مجاز ۴". Empty for a page without writing (avgBluriness 250) and for
// figures that were not made by this scale (0 and below).
QString BlurFigureText(double avgBluriness, int pageWidth, int pageHeight);
// 1 good, 2 acceptable, 3 unsuitable.
int32_t QualityStatusOf(bool sizeIsOk, bool colorIsOk, TLightStatus lightStatus,
                        TBlurStatus blurStatus);

// The four checks of a page and its status.
struct TPageChecks {
  bool sizeIsOk = false;
  bool colorIsOk = false;
  TLightStatus lightStatus = lsGreen;
  TBlurStatus blurStatus = bsGreen;
  int32_t status = 0;
};

// Where the switches of a TImPro take part (batch processing and the in-memory
// replacement): colour counts only with CheckColorDepth (true otherwise), the
// lightness check is made only with CheckLightness and the blur check only
// with CheclBluriness; a check not made keeps its value in `checks`. The size
// check and the status are always made.
void ApplyPageChecks(TPageChecks &checks, const TProcessResult &result, TSizeRule rule,
                     const TImPro &switches);
// Without switches, as the catalogue update does: every check is made.
TPageChecks PageChecks(const TProcessResult &result, TSizeRule rule);
