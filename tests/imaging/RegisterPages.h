#pragma once

#include "imaging/RgbImage.h"

#include <cstdint>

// Photographs of register pages: one printed table per book (its layout seed),
// handwriting, stamps and signatures per page (the page seed), and how the
// camera saw the page this time.

struct TShot {
  double shiftX = 0;   // of the frame's width
  double shiftY = 0;   // of the frame's height
  double angle = 0;    // degrees, counter-clockwise
  double exposure = 1; // brightness factor
  uint32_t noiseSeed = 1;
};

// width x height photograph of the page on a desk.
TRgbImage RegisterPagePhoto(uint32_t layoutSeed, uint32_t pageSeed, const TShot &shot, int width,
                            int height);
