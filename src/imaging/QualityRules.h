#pragma once

#include "imaging/ProcessResult.h"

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
