#pragma once

#include "imaging/RgbImage.h"

// Columns left..right and rows top..bottom, both ends included.
struct TCropRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const TCropRect &) const = default;
};

struct TCropDecision {
  bool cropDone = false; // what the page record reports
  bool changed = false;  // whether the page is really cut
  TCropRect box;         // the part of the page to keep
};

// The page reduced to round(W / 10) x round(H / 10) by bilinear
// interpolation; when the page is a multiple of ten pixels, every tenth row.
TRgbImage ReduceTenfold(const TRgbView &page);

// The content rectangle of the reduced page: the first pair of neighbouring
// ordinary columns (rows) from each side, a column being ordinary when its
// brightness sum lies within half the mean sum of the mean.
TCropRect DetectContent(const TRgbView &reduced);

// Scales the detected rectangle back to a W x H page, widened by 2 % of each
// coordinate, and decides whether to cut: not when all four margins are below
// 5 pixels. The box may reach column W or row H, which the cut fills white.
TCropDecision DecideCrop(const TCropRect &detected, int W, int H);

// All three steps on the page.
TCropDecision FindCrop(const TRgbView &page);
