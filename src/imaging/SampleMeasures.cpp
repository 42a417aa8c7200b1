#include "imaging/SampleMeasures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
// round(99 * v / 255); 99 * v / 255 never ends in an exact half.
constexpr std::array<uint8_t, 256> kValueScale = [] {
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v)
    table[v] = static_cast<uint8_t>((2 * 99 * v + 255) / 510);
  return table;
}();

// Weak edges alone do not make a blur sample flat: a defocused or shaken page
// has weak edges everywhere, and taking its written samples for blank paper
// would call the worst photographs sharp. A sample is flat only when it holds
// no ink. Its paper is the grey level that one pixel in ten reaches; ink is
// the darkness below the paper by more than paper noise, lighting and faint
// printed ruling reach (a sixteenth of the paper, 12 levels at least), summed
// over the sample. Blur spreads ink over more pixels but keeps its sum, so a
// heavily blurred stroke still counts where a faint ruled line does not.
constexpr int kInkMassPerPaperLevel = 16; // the sum, as grey levels times pixels, per paper level

// Printed ruling: rows (or columns) of which three quarters are dark (a fifth,
// and 24 levels at least, below the paper), in runs no thicker than a printed
// line. A shaking hand leaves such a line sharp across itself, so a shake along
// the line would pass unseen; the line, with the pixels its edges reach, is
// left out of the measure, and the sample is judged by the ink beside it.
constexpr int kThickestLine = 10;
constexpr int kLineEdge = 3;
constexpr int kShortestLine = 16; // a smaller sample is taken whole
// A sample with nothing but ruling shows blur only across its lines: lines
// whose edges vary less than this are blurred and count, sharper ones prove
// nothing about a shake along them and leave the sample flat.
constexpr double kSharpLine = 200;

// What the blur measure needs to know of a sample's grey levels.
class TSampleInk {
public:
  TSampleInk(const std::vector<int> &grey, int width, int height)
      : m_grey(grey), m_width(width), m_height(height), m_rowLeftOut(size_t(height), 0),
        m_columnLeftOut(size_t(width), 0) {
    std::array<size_t, 256> histogram{};
    for (const int g : grey)
      ++histogram[size_t(g)];
    const size_t n = grey.size();
    int paper = 255;
    for (size_t brighter = histogram[255]; paper > 0 && brighter * 10 < n;)
      brighter += histogram[size_t(--paper)];
    m_paper = paper;
    m_dark = paper - std::max(24, paper / 5);
    m_ink = paper - std::max(12, paper / 16);
    FindLines();
  }

  bool leavesOut(int x, int y) const {
    return m_rowLeftOut[size_t(y)] || m_columnLeftOut[size_t(x)];
  }
  bool ruled() const { return m_ruled; }

  // Ink outside the ruling.
  bool HoldsInk() const {
    int64_t mass = 0;
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x)
        if (!leavesOut(x, y))
          mass += std::max(0, m_ink - m_grey[size_t(y) * m_width + x]);
    return mass > 0 && mass >= int64_t(kInkMassPerPaperLevel) * m_paper;
  }

private:
  void FindLines() {
    if (m_width < kShortestLine || m_height < kShortestLine)
      return;
    std::vector<int> rowDark(size_t(m_height), 0), columnDark(size_t(m_width), 0);
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x)
        if (m_grey[size_t(y) * m_width + x] <= m_dark) {
          ++rowDark[size_t(y)];
          ++columnDark[size_t(x)];
        }
    LeaveOutLines(rowDark, m_width, m_rowLeftOut);
    LeaveOutLines(columnDark, m_height, m_columnLeftOut);
  }

  void LeaveOutLines(const std::vector<int> &dark, int length, std::vector<uint8_t> &leftOut) {
    const int n = int(dark.size());
    const auto isLine = [&](int i) { return dark[size_t(i)] * 4 >= length * 3; };
    for (int start = 0; start < n;) {
      if (!isLine(start)) {
        ++start;
        continue;
      }
      int end = start;
      while (end < n && isLine(end))
        ++end;
      if (end - start <= kThickestLine) {
        for (int i = std::max(0, start - kLineEdge); i < std::min(n, end + kLineEdge); ++i)
          leftOut[size_t(i)] = 1;
        m_ruled = true;
      }
      start = end;
    }
  }

  const std::vector<int> &m_grey;
  int m_width, m_height;
  int m_paper = 255;
  int m_dark = 0; // at or below: dark enough for a printed line
  int m_ink = 0;  // below: ink
  bool m_ruled = false;
  std::vector<uint8_t> m_rowLeftOut, m_columnLeftOut;
};

// The variance of the edge values of the pixels `counted` takes in.
template <typename Counted>
double EdgeVariance(const std::vector<uint8_t> &edge, int w, int h, Counted counted) {
  // Other tools compare these figures exactly: the sums run row by row, left
  // to right, in double precision.
  double n = 0, sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (counted(x, y)) {
        sum += edge[size_t(y) * w + x];
        ++n;
      }
  if (n == 0)
    return 0;
  const double mean = sum / n;
  double squares = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (counted(x, y)) {
        const double e = edge[size_t(y) * w + x];
        squares += (e - mean) * (e - mean);
      }
  return squares / n;
}
} // namespace

double SampleLightness(const TRgbView &sample) {
  const int64_t pixels = int64_t(sample.width) * sample.height;
  if (pixels == 0)
    return 0;
  int64_t sum = 0;
  for (int y = 0; y < sample.height; ++y) {
    const uint8_t *p = sample.row(y);
    for (int x = 0; x < sample.width; ++x, p += 3) {
      uint8_t v = p[0] > p[1] ? p[0] : p[1];
      v = v > p[2] ? v : p[2];
      sum += kValueScale[v];
    }
  }
  return double(sum) / double(pixels);
}

double SampleBlur(const TRgbView &sample) {
  const int w = sample.width;
  const int h = sample.height;
  if (w == 0 || h == 0)
    return 0;
  std::vector<int> grey(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const uint8_t *p = sample.row(y);
    for (int x = 0; x < w; ++x, p += 3)
      grey[size_t(y) * w + x] = (21 * p[0] + 71 * p[1] + 8 * p[2]) / 100;
  }
  auto g = [&](int x, int y) { return grey[size_t(y) * w + x]; };
  std::vector<uint8_t> edge(size_t(w) * h, 0);
  for (int y = 1; y <= h - 2; ++y)
    for (int x = 1; x <= w - 2; ++x) {
      const int gx = (g(x + 1, y - 1) + 2 * g(x + 1, y) + g(x + 1, y + 1)) -
                     (g(x - 1, y - 1) + 2 * g(x - 1, y) + g(x - 1, y + 1));
      const int gy = (g(x - 1, y + 1) + 2 * g(x, y + 1) + g(x + 1, y + 1)) -
                     (g(x - 1, y - 1) + 2 * g(x, y - 1) + g(x + 1, y - 1));
      const double magnitude = std::sqrt(double(gx * gx + gy * gy)) / 4;
      // The stored edge keeps only its low eight bits: 270 becomes 14.
      edge[size_t(y) * w + x] = static_cast<uint8_t>(static_cast<int>(magnitude) & 0xFF);
    }
  for (int y = 0; y < h; ++y) {
    uint8_t *p = sample.row(y);
    for (int x = 0; x < w; ++x, p += 3)
      p[0] = p[1] = p[2] = edge[size_t(y) * w + x];
  }
  const TSampleInk ink(grey, w, h);
  const double whole = EdgeVariance(edge, w, h, [](int, int) { return true; });
  if (!ink.ruled())
    return whole >= 50 || ink.HoldsInk() ? whole : -1;
  if (ink.HoldsInk())
    return EdgeVariance(edge, w, h, [&](int x, int y) { return !ink.leavesOut(x, y); });
  return whole < kSharpLine ? whole : -1;
}

void SampleColorTest(const TRgbView &sample, bool &isColored, int &maxColor) {
  isColored = false;
  maxColor = 0;
  for (int y = 0; y < sample.height; ++y) {
    const uint8_t *p = sample.row(y);
    for (int x = 0; x < sample.width; ++x, p += 3) {
      if (p[0] != p[1] || p[0] != p[2]) {
        isColored = true;
        return;
      }
      if (p[0] > maxColor)
        maxColor = p[0];
    }
  }
}
