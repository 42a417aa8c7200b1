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
} // namespace

TPageWriter::TPageWriter(TByteBuffer &page, TByteBuffer &band, bool autoRotate)
    : m_pageBuffer(page), m_bandBuffer(band), m_autoRotate(autoRotate) {}

void TPageWriter::Begin(int width, int height) {
  if (width <= 0 || height <= 0)
    throw TCodecError("the image has no pixels");
  if (width > kMaxSide || height > kMaxSide)
    throw TCodecError("its declared size " + std::to_string(width) + " x " +
                      std::to_string(height) + " is above the limit of " +
                      std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide) + " pixels");
  CheckPageBudget(width, height,
                  PageBufferBytes(width, height, m_encoded) + m_otherBytes + kPageFixedBytes,
                  m_budget);
  m_loadedWidth = width;
  m_loadedHeight = height;
  m_turned = m_autoRotate && height > width;
  const int pageWidth = m_turned ? height : width;
  const int pageHeight = m_turned ? width : height;
  const ptrdiff_t stride = ptrdiff_t(pageWidth + 1) * 3;
  uint8_t *data = m_pageBuffer.Reserve(size_t(stride) * size_t(pageHeight + 1));
  m_page = {data, pageWidth, pageHeight, stride};
  if (m_lattice)
    m_lattice->Begin(pageWidth, pageHeight);
  if (m_turned)
    m_bandBuffer.Reserve(size_t(width) * 3 * kBandRows + 4); // four-byte reads of the last pixel
  m_nextRow = 0;
  m_bandFirst = 0;
  m_bandFilled = 0;
}

int TPageWriter::Acquire(int maxRows, uint8_t **rows) {
  int count = std::min(maxRows, m_loadedHeight - m_nextRow);
  if (!m_turned) {
    for (int i = 0; i < count; ++i)
      rows[i] = m_page.row(m_nextRow + i);
    return count;
  }
  count = std::min(count, kBandRows - m_bandFilled);
  const size_t bandStride = size_t(m_loadedWidth) * 3;
  for (int i = 0; i < count; ++i)
    rows[i] = m_bandBuffer.data() + (m_bandFilled + i) * bandStride;
  return count;
}

void TPageWriter::Release(int count) {
  if (m_lattice && !m_turned)
    for (int i = 0; i < count; ++i)
      m_lattice->AddPageRow(m_nextRow + i, m_page.row(m_nextRow + i));
  m_nextRow += count;
  if (!m_turned)
    return;
  m_bandFilled += count;
  if (m_bandFilled == kBandRows || m_nextRow == m_loadedHeight)
    FlushBand();
}

void TPageWriter::FlushBand() {
  // Loaded row j becomes page column (loaded height - 1 - j), so the band
  // lands, bottom row first, in adjacent columns of every page row.
  const int count = m_bandFilled;
  const size_t bandStride = size_t(m_loadedWidth) * 3;
  const int firstColumn = m_loadedHeight - m_bandFirst - count;
  const uint8_t *band = m_bandBuffer.data();
  if (m_lattice)
    for (int t = 0; t < count; ++t)
      m_lattice->AddPageColumn(m_loadedHeight - 1 - (m_bandFirst + t), band + t * bandStride,
                               m_loadedWidth);
  for (int x = 0; x < m_loadedWidth; ++x) {
    uint8_t *dst = m_page.pixel(firstColumn, x);
    const uint8_t *src = band + (count - 1) * bandStride + 3 * size_t(x);
    // Four-byte moves, each overwriting the spare byte of the one before; the
    // last pixel takes three, so the band to its right stays intact.
    for (int t = 0; t < count - 1; ++t) {
      uint32_t pixel;
      std::memcpy(&pixel, src, 4);
      std::memcpy(dst, &pixel, 4);
      dst += 3;
      src -= bandStride;
    }
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
  m_bandFirst += count;
  m_bandFilled = 0;
}
