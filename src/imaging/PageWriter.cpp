#include "imaging/PageWriter.h"

#include "imaging/ByteBuffer.h"
#include "imaging/CodecError.h"
#include "imaging/GreyLattice.h"
#include "imaging/PageBudget.h"

#include <algorithm>
#include <cstring>

namespace {
// Band height of the turn: each page row then receives 64 pixels (192 bytes,
// three cache lines) at a time, while the band's working set stays small.
constexpr int kBandRows = 64;

// The quarter turn clockwise: pixel (x, y) of a picture h high goes to (h - 1 - y, x).
constexpr TPlacement kQuarterTurn{true, false, true};

void MirrorRow(uint8_t *row, int width) {
  uint8_t *left = row, *right = row + 3 * size_t(width - 1);
  for (; left < right; left += 3, right -= 3)
    for (int c = 0; c < 3; ++c)
      std::swap(left[c], right[c]);
}
} // namespace

TPlacement TPlacement::Then(const TPlacement &then) const {
  // Mirroring after a transposition mirrors the other axis of the stored picture.
  if (transpose)
    return {!then.transpose, flipX != then.flipY, flipY != then.flipX};
  return {then.transpose, flipX != then.flipX, flipY != then.flipY};
}

TPlacement OrientationPlacement(int orientation) {
  switch (orientation) {
  case 2: return {false, true, false}; // mirror left to right
  case 3: return {false, true, true};  // turn half round
  case 4: return {false, false, true}; // mirror top to bottom
  case 5: return {true, false, false}; // mirror left to right, turn a quarter anticlockwise
  case 6: return {true, false, true};  // turn a quarter clockwise
  case 7: return {true, true, true};   // mirror left to right, turn a quarter clockwise
  case 8: return {true, true, false};  // turn a quarter anticlockwise
  default: return {};
  }
}

TPageWriter::TPageWriter(TByteBuffer &page, TByteBuffer &band, bool autoRotate)
    : m_pageBuffer(page), m_bandBuffer(band), m_autoRotate(autoRotate) {}

void TPageWriter::Begin(int width, int height) {
  if (width <= 0 || height <= 0)
    throw TCodecError("the image has no pixels");
  if (width > kMaxSide || height > kMaxSide)
    throw TCodecError("its declared size " + std::to_string(width) + " x " +
                          std::to_string(height) + " is above the limit of " +
                          std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide) + " pixels",
                      TImageFault::TooLarge);
  m_neededBytes = PageBufferBytes(width, height, m_encoded) + m_otherBytes + kPageFixedBytes;
  CheckPageBudget(width, height, m_neededBytes, m_budget);
  m_storedWidth = width;
  m_storedHeight = height;
  TPlacement upright = m_bottomUp ? TPlacement{false, false, true} : TPlacement{};
  if (m_honourOrientation)
    upright = upright.Then(OrientationPlacement(m_orientation));
  m_uprightWidth = upright.transpose ? height : width;
  const int uprightHeight = upright.transpose ? width : height;
  m_turned = m_autoRotate && uprightHeight > m_uprightWidth;
  m_placement = m_turned ? upright.Then(kQuarterTurn) : upright;
  const int pageWidth = m_placement.transpose ? height : width;
  const int pageHeight = m_placement.transpose ? width : height;
  const ptrdiff_t stride = ptrdiff_t(pageWidth + 1) * 3;
  uint8_t *data = m_pageBuffer.Reserve(size_t(stride) * size_t(pageHeight + 1));
  m_page = {data, pageWidth, pageHeight, stride};
  if (m_lattice)
    m_lattice->Begin(pageWidth, pageHeight);
  if (m_placement.transpose)
    m_bandBuffer.Reserve(size_t(width) * 3 * kBandRows + 4); // four-byte reads of the last pixel
  m_nextRow = 0;
  m_bandFirst = 0;
  m_bandFilled = 0;
}

int TPageWriter::Acquire(int maxRows, uint8_t **rows) {
  int count = std::min(maxRows, m_storedHeight - m_nextRow);
  if (!m_placement.transpose) {
    for (int i = 0; i < count; ++i)
      rows[i] = m_page.row(PageRowOf(m_nextRow + i));
    return count;
  }
  count = std::min(count, kBandRows - m_bandFilled);
  const size_t bandStride = size_t(m_storedWidth) * 3;
  for (int i = 0; i < count; ++i)
    rows[i] = m_bandBuffer.data() + (m_bandFilled + i) * bandStride;
  return count;
}

void TPageWriter::Release(int count) {
  if (!m_placement.transpose)
    for (int i = 0; i < count; ++i) {
      const int y = PageRowOf(m_nextRow + i);
      if (m_placement.flipX)
        MirrorRow(m_page.row(y), m_storedWidth);
      if (m_lattice)
        m_lattice->AddPageRow(y, m_page.row(y));
    }
  m_nextRow += count;
  if (!m_placement.transpose)
    return;
  m_bandFilled += count;
  if (m_bandFilled == kBandRows || m_nextRow == m_storedHeight)
    FlushBand();
}

int TPageWriter::PageRowOf(int storedRow) const {
  return m_placement.flipY ? m_storedHeight - 1 - storedRow : storedRow;
}

void TPageWriter::FlushBand() {
  // Stored row j becomes page column j, or (stored height - 1 - j) when
  // mirrored, so the band lands in adjacent columns of every page row: its
  // first row leftmost, or its last.
  const int count = m_bandFilled;
  const size_t bandStride = size_t(m_storedWidth) * 3;
  uint8_t *band = m_bandBuffer.data();
  if (m_placement.flipX)
    for (int t = 0; t < count; ++t)
      MirrorRow(band + t * bandStride, m_storedWidth);
  if (m_lattice)
    for (int t = 0; t < count; ++t)
      m_lattice->AddPageColumn(PageRowOf(m_bandFirst + t), band + t * bandStride, m_storedWidth);
  const bool lastFirst = m_placement.flipY;
  const int firstColumn = lastFirst ? m_storedHeight - m_bandFirst - count : m_bandFirst;
  const ptrdiff_t step = lastFirst ? -ptrdiff_t(bandStride) : ptrdiff_t(bandStride);
  for (int x = 0; x < m_storedWidth; ++x) {
    uint8_t *dst = m_page.pixel(firstColumn, x);
    const uint8_t *src = band + (lastFirst ? count - 1 : 0) * bandStride + 3 * size_t(x);
    // Four-byte moves, each overwriting the spare byte of the one before; the
    // last pixel takes three, so the band to its right stays intact.
    for (int t = 0; t < count - 1; ++t) {
      uint32_t pixel;
      std::memcpy(&pixel, src, 4);
      std::memcpy(dst, &pixel, 4);
      dst += 3;
      src += step;
    }
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
  m_bandFirst += count;
  m_bandFilled = 0;
}
