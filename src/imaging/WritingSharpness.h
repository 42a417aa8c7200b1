#pragma once

#include "imaging/RgbImage.h"

#include <array>

// Sharpness judged where the writing is. The page is scanned at a reduced
// scale to find strokes: darkness below the local paper narrower than a few
// millimetres, so that shadows, the gutter, the desk and uneven light are not
// writing; long straight lines (printed ruling, the edges of the book's
// leaves) and red or violet ink (stamps) are left out too. Where strokes are,
// tiles of the full page are cut, and across every strong edge in four
// directions the distance over which the edge rises from 10 % to 90 % of its
// contrast is taken. That width does not change with the ink's contrast or the
// exposure; a shake widens it in one direction only, so the widest direction
// decides. Widths are scaled to a page 6000 pixels across (the page is taken to
// span the same paper at every resolution) and turned into figures by
// BlurFigureOfEdgeWidth (QualityRules.h).

// The ten regions: 0..4 the left half of the page in five bands from the top,
// 5..9 the right half likewise.
constexpr int kBlurRegions = 10;

struct TWritingSharpness {
  // The figure of each region; -1 for a region without writing.
  std::array<double, kBlurRegions> regions{};
  // The page's figure: the blurriest third of the writing decides. 250 for
  // a page without writing.
  double page = 250;
};

// textPosition (0 left, 1 right, 2 both) is taken and not used: every region
// weighs the same, so a wrong answer cannot change the verdict.
TWritingSharpness MeasureWritingSharpness(const TRgbView &page, int textPosition);
