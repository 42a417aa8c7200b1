#pragma once

#include "imaging/RgbImage.h"

#include <cstdint>
#include <vector>

// The page in grey (its green channel) at a tenth of its size, each pixel the
// mean of a 5 x 5 lattice of its 10 x 10 block (every second pixel of every
// second row).
// The crop's reduction reads single pixels and so keeps or loses a thin ruled
// line or pen stroke by chance; a lattice two pixels apart sees every line of
// two pixels and more.
struct TGreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// Gathers that reduction while the page is being decoded, from rows that are
// still in the processor's cache: read back afterwards, the lattice would
// touch half of the page's memory once more.
class TGreyLattice {
public:
  void Begin(int pageWidth, int pageHeight);
  // Row y of the page, as laid out.
  void AddPageRow(int y, const uint8_t *row);
  // A row of a page that is being turned a quarter clockwise: it becomes page
  // column x, its pixel i lands on page row i.
  void AddPageColumn(int x, const uint8_t *column, int length);
  TGreyImage Finish() const;

private:
  int m_width = 0; // of the reduction
  int m_height = 0;
  std::vector<uint32_t> m_sums;
};

// The same reduction read from a whole page.
TGreyImage GreyTenfold(const TRgbView &page);
