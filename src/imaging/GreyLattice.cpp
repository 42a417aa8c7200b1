#include "imaging/GreyLattice.h"

#include <algorithm>

namespace {
constexpr int kBlock = 10;
constexpr int kStep = 2;
constexpr int kSamples = (kBlock / kStep) * (kBlock / kStep);

// The green channel stands for the grey: it carries most of the brightness,
// and the blue and black inks and red stamps of a register are all dark in it.
// One byte a pixel keeps the lattice cheap enough to ride along the decoding.
uint32_t LatticeSum(const uint8_t *p) {
  return p[1] + p[1 + 3 * kStep] + p[1 + 6 * kStep] + p[1 + 9 * kStep] + p[1 + 12 * kStep];
}
} // namespace

void TGreyLattice::Begin(int pageWidth, int pageHeight) {
  m_width = pageWidth / kBlock;
  m_height = pageHeight / kBlock;
  m_sums.assign(size_t(m_width) * size_t(m_height), 0);
}

void TGreyLattice::AddPageRow(int y, const uint8_t *row) {
  if (y % kStep != 0 || y / kBlock >= m_height)
    return;
  uint32_t *sums = m_sums.data() + size_t(y / kBlock) * size_t(m_width);
  for (int bx = 0; bx < m_width; ++bx, row += 3 * kBlock)
    sums[bx] += LatticeSum(row);
}

void TGreyLattice::AddPageColumn(int x, const uint8_t *column, int length) {
  // A page lower than a block has no lattice rows, and no sums to point into.
  if (x % kStep != 0 || x / kBlock >= m_width || m_height == 0)
    return;
  uint32_t *sums = m_sums.data() + size_t(x / kBlock);
  const int rows = std::min(m_height, length / kBlock);
  for (int by = 0; by < rows; ++by, column += 3 * kBlock, sums += m_width)
    *sums += LatticeSum(column);
}

TGreyImage TGreyLattice::Finish() const {
  TGreyImage grey;
  grey.width = m_width;
  grey.height = m_height;
  grey.pixels.resize(m_sums.size());
  for (size_t i = 0; i < m_sums.size(); ++i)
    grey.pixels[i] = uint8_t(m_sums[i] / kSamples);
  return grey;
}

TGreyImage GreyTenfold(const TRgbView &page) {
  TGreyLattice lattice;
  lattice.Begin(page.width, page.height);
  for (int y = 0; y < page.height; ++y)
    lattice.AddPageRow(y, page.row(y));
  return lattice.Finish();
}
