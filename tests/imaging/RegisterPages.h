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
  double fill = 0.86; // of the frame's width the spread takes
};

// What the page holds: which half of the spread is written on, the paper's
// colour, and whether the table is printed in faint ink on an unwritten page.
enum class TWriting { BothSides, LeftSide, RightSide, None };
struct TSheet {
  TWriting writing = TWriting::BothSides;
  uint8_t paper[3] = {234, 229, 212};
  bool faintPrint = false; // light blue ruling and headings instead of black
};

// width x height photograph of the page on a desk.
TRgbImage RegisterPagePhoto(uint32_t layoutSeed, uint32_t pageSeed, const TShot &shot, int width,
                            int height, const TSheet &sheet = TSheet());

// A lens out of focus: a Gaussian blur of that sigma, in pixels.
void Defocus(TRgbImage &image, double sigma);
// A hand that moved during the exposure: the mean over `length` pixels along
// the rows (across) or the columns.
void Shake(TRgbImage &image, int length, bool across);
