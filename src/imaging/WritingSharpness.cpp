#include "imaging/WritingSharpness.h"

#include "imaging/QualityRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {
// Sizes are given for a page 6000 pixels across and scaled with the page.
constexpr double kCell = 12;     // pixels of the page per cell of the reduced copy (1.4 mm)
constexpr int kStrokeWindow = 2; // cells each side: darkness narrower than 7 mm is a stroke
constexpr double kTile = 112;    // the full-resolution tiles edges are measured in
constexpr double kReach = 32;    // the farthest an edge is followed each way
constexpr int kTilesPerRegion = 2;
// Edges of one direction, for a region to be judged.
constexpr int kFewestEdges = 12;
// An ordinary stroke of pen or print (0.35 mm), and the loss of contrast of
// one direction against the strongest beyond which a shake is read from it.
constexpr double kStrokeWidth = 3;
constexpr double kLostContrast = 2.5;
// Red and violet cells are stamps; ink of pens and printers is grey, black or blue.
constexpr int kStampTint = 30;
// A run of stroke cells this long (about 22 mm) with nothing above or below it
// is a printed line or a leaf's edge, not writing.
constexpr int kLineCells = 16;
constexpr double kThinLine = 7; // pixels across a printed line at most (0.8 mm)

struct TDirection {
  int dx, dy;
  double step; // pixels from one position to the next
};
constexpr TDirection kDirections[] = {{1, 0, 1}, {0, 1, 1}, {1, 1, M_SQRT2}, {1, -1, M_SQRT2}};

// The page reduced to cells: mean grey (green channel) and mean red excess of
// every cell.
struct TReduced {
  int cell = 0, width = 0, height = 0;
  std::vector<float> grey;
  std::vector<uint8_t> tinted;
  float &at(int x, int y) { return grey[size_t(y) * width + x]; }
};

TReduced Reduce(const TRgbView &page, int cell) {
  TReduced r;
  r.cell = cell;
  r.width = page.width / cell;
  r.height = page.height / cell;
  r.grey.assign(size_t(r.width) * r.height, 0);
  r.tinted.assign(r.grey.size(), 0);
  std::vector<int> green(size_t(r.width)), excess(size_t(r.width));
  // Every fourth pixel of every second row, every other row starting two
  // pixels further on: a printed line two pixels thick, either way, is seen
  // in every cell it crosses, so that its runs stay whole.
  int n = 0;
  for (int y = 1; y < cell; y += 2)
    for (int x = (y / 2) % 2 ? 3 : 1; x < cell; x += 4)
      ++n;
  for (int cy = 0; cy < r.height; ++cy) {
    std::fill(green.begin(), green.end(), 0);
    std::fill(excess.begin(), excess.end(), 0);
    for (int dy = 1; dy < cell; dy += 2) {
      const uint8_t *row = page.row(cy * cell + dy);
      const int first = (dy / 2) % 2 ? 3 : 1;
      for (int cx = 0; cx < r.width; ++cx) {
        const uint8_t *p = row + 3 * (size_t(cx) * cell + first);
        int g = 0, e = 0;
        for (int x = first; x < cell; x += 4, p += 12) {
          g += p[1];
          e += int(p[0]) - int(p[1]);
        }
        green[size_t(cx)] += g;
        excess[size_t(cx)] += e;
      }
    }
    for (int cx = 0; cx < r.width; ++cx) {
      r.at(cx, cy) = float(double(green[size_t(cx)]) / std::max(1, n));
      r.tinted[size_t(cy) * r.width + cx] = excess[size_t(cx)] > kStampTint * n;
    }
  }
  return r;
}

// The running maximum (or minimum) over 2 * reach + 1 values along x or y.
template <typename Pick>
void Spread(std::vector<float> &values, int w, int h, bool alongX, int reach, Pick pick) {
  std::vector<float> line, out;
  const int n = alongX ? w : h, lines = alongX ? h : w;
  line.resize(size_t(n));
  out.resize(size_t(n));
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < n; ++i)
      line[size_t(i)] = values[alongX ? size_t(l) * w + i : size_t(i) * w + l];
    for (int i = 0; i < n; ++i) {
      float v = line[size_t(i)];
      for (int k = std::max(0, i - reach); k <= std::min(n - 1, i + reach); ++k)
        v = pick(v, line[size_t(k)]);
      out[size_t(i)] = v;
    }
    for (int i = 0; i < n; ++i)
      values[alongX ? size_t(l) * w + i : size_t(i) * w + l] = out[size_t(i)];
  }
}

float Percentile(std::vector<float> values, double fraction) {
  if (values.empty())
    return 0;
  const size_t k = std::min(values.size() - 1, size_t(fraction * double(values.size())));
  std::nth_element(values.begin(), values.begin() + ptrdiff_t(k), values.end());
  return values[k];
}

// Cells that hold strokes of writing.
std::vector<uint8_t> FindStrokes(TReduced &r, const TRgbView &page, double unit) {
  const int w = r.width, h = r.height;
  std::vector<uint8_t> stroke(r.grey.size(), 0);
  if (w < 3 || h < 3)
    return stroke;
  // The paper under a stroke: the closing of the reduced page, which fills
  // dark things narrower than the window and keeps shadows, the gutter's
  // gradual darkening and the desk.
  std::vector<float> paper = r.grey;
  const auto brighter = [](float a, float b) { return std::max(a, b); };
  const auto darker = [](float a, float b) { return std::min(a, b); };
  Spread(paper, w, h, true, kStrokeWindow, brighter);
  Spread(paper, w, h, false, kStrokeWindow, brighter);
  Spread(paper, w, h, true, kStrokeWindow, darker);
  Spread(paper, w, h, false, kStrokeWindow, darker);
  // Noise and paper texture, from the steps between neighbouring cells.
  std::vector<float> steps;
  steps.reserve(r.grey.size() / 4);
  for (int y = 0; y < h; y += 4)
    for (int x = 0; x + 1 < w; x += 2)
      steps.push_back(std::fabs(r.at(x + 1, y) - r.at(x, y)));
  const float noise = Percentile(steps, 0.5) / 0.954f;
  const float least = std::max(3.5f, 4 * noise);
  std::array<int, 256> histogram{};
  for (const float v : r.grey)
    ++histogram[size_t(std::clamp(int(v), 0, 255))];
  int sheetLevel = 255;
  for (int brighter = 0; sheetLevel > 0 && brighter * 10 < int(r.grey.size());)
    brighter += histogram[size_t(sheetLevel--)];
  const float sheet = float(sheetLevel);
  for (size_t i = 0; i < stroke.size(); ++i)
    stroke[i] = paper[i] - r.grey[i] >= least && paper[i] >= 0.5f * sheet && !r.tinted[i];

  // The gutter: the darkest band near the middle, where the leaves bend away.
  {
    std::vector<double> column(size_t(w), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        column[size_t(x)] += r.at(x, y);
    int darkest = w / 2;
    double least = 1e300;
    const int band = std::max(1, w / 100);
    for (int x = w * 35 / 100; x < w * 65 / 100; ++x) {
      double sum = 0;
      for (int k = std::max(0, x - band); k <= std::min(w - 1, x + band); ++k)
        sum += column[size_t(k)];
      if (sum < least)
        least = sum, darkest = x;
    }
    const int reach = std::max(1, w * 25 / 1000);
    for (int y = 0; y < h; ++y)
      for (int x = std::max(0, darkest - reach); x <= std::min(w - 1, darkest + reach); ++x)
        stroke[size_t(y) * w + x] = 0;
  }

  // Long lines with nothing written beside them.
  std::vector<uint8_t> line(stroke.size(), 0);
  const auto markLines = [&](bool rows) {
    const int lines = rows ? h : w, length = rows ? w : h;
    const auto cell = [&](int l, int i) -> size_t {
      return rows ? size_t(l) * w + i : size_t(i) * w + l;
    };
    // A printed line is thin on the page itself: across it, at a few places,
    // the part darker than halfway between its core and the paper. A shake
    // along a line of writing smears it into a band as long, but as thick as
    // the writing.
    const auto thin = [&](int l, int from, int to) {
      std::vector<int> widths;
      for (int k = 0; k < 5; ++k) {
        const int i = from + (to - from) * (2 * k + 1) / 10;
        const int along = i * r.cell + r.cell / 2;
        const int start = std::max(0, (l - 2) * r.cell), end = (l + 3) * r.cell;
        const int limit = rows ? page.height : page.width;
        if (along >= (rows ? page.width : page.height))
          continue;
        // Each point the mean of five along the line, which quiets noise.
        const int length = rows ? page.width : page.height;
        std::vector<int> profile;
        for (int a = start; a < std::min(end, limit); ++a) {
          int sum = 0;
          for (int t = std::max(0, along - 2); t <= std::min(length - 1, along + 2); ++t)
            sum += rows ? page.pixel(t, a)[1] : page.pixel(a, t)[1];
          profile.push_back(sum);
        }
        if (profile.empty())
          continue;
        const auto lowest = std::min_element(profile.begin(), profile.end());
        const int half = (*lowest + *std::max_element(profile.begin(), profile.end())) / 2;
        // The dark run around the core only.
        auto first = lowest, last = lowest;
        while (first != profile.begin() && *(first - 1) < half)
          --first;
        while (last + 1 != profile.end() && *(last + 1) < half)
          ++last;
        widths.push_back(int(last - first) + 1);
      }
      if (widths.empty())
        return false;
      std::nth_element(widths.begin(), widths.begin() + ptrdiff_t(widths.size() / 2), widths.end());
      return widths[widths.size() / 2] <= std::max(3.0, kThinLine * unit);
    };
    const auto beside = [&](int l, int i) {
      for (int d = 2; d <= 2; ++d)
        for (const int side : {l - d, l + d}) {
          if (side < 0 || side >= lines)
            continue;
          for (int k = std::max(0, i - 1); k <= std::min(length - 1, i + 1); ++k)
            if (stroke[cell(side, k)] && !line[cell(side, k)])
              return true;
        }
      return false;
    };
    for (int l = 0; l < lines; ++l)
      for (int i = 0; i < length;) {
        if (!stroke[cell(l, i)]) {
          ++i;
          continue;
        }
        int end = i + 1, gap = 0;
        while (end < length && gap <= 1) {
          gap = stroke[cell(l, end)] ? 0 : gap + 1;
          ++end;
        }
        end -= gap;
        if (end - i >= kLineCells) {
          int accompanied = 0;
          for (int k = i; k < end; ++k)
            accompanied += beside(l, k);
          if (accompanied * 10 < (end - i) * 3 && thin(l, i, end))
            for (int k = i; k < end; ++k)
              line[cell(l, k)] = 1;
        }
        i = end;
      }
  };
  // Lines crossing a line are not writing beside it: each way is looked at
  // again once the other way's lines are known.
  markLines(true);
  markLines(false);
  markLines(true);
  // With the cells touching them: where a slanted line steps from one row to
  // the next, its pieces are too short to be seen as a line.
  std::vector<uint8_t> nearLine = line;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (line[size_t(y) * w + x])
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < w && ny < h)
              nearLine[size_t(ny) * w + nx] = 1;
          }
  for (size_t i = 0; i < stroke.size(); ++i)
    stroke[i] = stroke[i] && !nearLine[i];
  return stroke;
}

// The 10-90 % widths of the edges of one full-resolution tile, per direction.
class TTileEdges {
public:
  TTileEdges(const TRgbView &page, int x0, int y0, int size, double unit)
      : m_size(size), m_grey(size_t(size) * size),
        m_reach(std::max(4, int(std::lround(kReach * unit)))) {
    for (int y = 0; y < size; ++y) {
      const uint8_t *p = page.pixel(x0, y0 + y);
      for (int x = 0; x < size; ++x, p += 3)
        m_grey[size_t(y) * size + x] = float((21 * p[0] + 71 * p[1] + 8 * p[2]) / 100);
    }
  }

  // Appends the widths found, in pixels, to widths[direction].
  // Also appends the contrast of every edge to rises[direction].
  void Measure(std::array<std::vector<float>, 4> &widths,
               std::array<std::vector<float>, 4> &rises) const {
    std::array<int, 256> histogram{};
    for (const float v : m_grey)
      ++histogram[size_t(v)];
    const auto level = [&](double fraction) {
      const int wanted = int(fraction * double(m_grey.size()));
      int below = 0;
      for (int v = 0; v < 256; ++v)
        if ((below += histogram[size_t(v)]) > wanted)
          return float(v);
      return 255.0f;
    };
    const float paper = level(0.95), ink = level(0.02);
    std::vector<float> steps;
    steps.reserve(m_grey.size() / 2);
    for (int y = 0; y < m_size; y += 4)
      for (int x = 0; x + 1 < m_size; ++x)
        steps.push_back(std::fabs(g(x + 1, y) - g(x, y)));
    const float noise = Percentile(steps, 0.5) / 0.954f;
    m_contrast = paper - ink;
    if (m_contrast < std::max(16.0f, 5 * noise))
      return;
    m_tolerance = std::max(2.0f, 0.5f * noise);
    m_steepest = std::max(3.0f, 1.2f * noise);
    m_weakest = std::max(10.0f, 3 * noise);
    std::vector<float> profile;
    std::vector<int> px, py;
    std::vector<std::pair<float, float>> found; // rise, width
    for (int d = 0; d < 4; ++d) {
      const TDirection dir = kDirections[d];
      // Lines along the direction, every third one, each the mean of itself
      // and its two neighbours across, which quiets noise without widening
      // an edge along the line.
      const int px0 = -dir.dy, py0 = dir.dx; // across
      std::vector<std::pair<int, int>> starts;
      if (dir.dy == 0)
        for (int y = 1; y < m_size - 1; y += 3)
          starts.push_back({1, y});
      else if (dir.dx == 0)
        for (int x = 1; x < m_size - 1; x += 3)
          starts.push_back({x, 1});
      else {
        const int firstY = dir.dy > 0 ? 1 : m_size - 2;
        for (int x = 1; x < m_size - 1; x += 3)
          starts.push_back({x, firstY});
        for (int y = 4; y < m_size - 1; y += 3)
          starts.push_back({1, dir.dy > 0 ? y : m_size - 1 - y});
      }
      for (const auto &[sx, sy] : starts) {
        profile.clear();
        px.clear();
        py.clear();
        for (int x = sx, y = sy; x >= 1 && y >= 1 && x < m_size - 1 && y < m_size - 1;
             x += dir.dx, y += dir.dy) {
          profile.push_back((g(x + px0, y + py0) + 2 * g(x, y) + g(x - px0, y - py0)) / 4);
          px.push_back(x);
          py.push_back(y);
        }
        MeasureProfile(profile, px, py, dir, found);
      }
      // Edges of this direction as strong as the strongest of it: a blur
      // lowers the contrast of what it widens, so the other directions,
      // ruling among them, say nothing of it.
      std::vector<float> contrasts;
      for (const auto &e : found)
        contrasts.push_back(e.first);
      rises[size_t(d)].insert(rises[size_t(d)].end(), contrasts.begin(), contrasts.end());
      const float strong = 0.35f * Percentile(contrasts, 0.9);
      for (const auto &e : found)
        if (e.first >= strong)
          widths[size_t(d)].push_back(e.second);
      found.clear();
    }
  }

private:
  float g(int x, int y) const { return m_grey[size_t(y) * m_size + x]; }

  // Every crossing of the middle level: followed each way to where the
  // profile stops rising (or falling) by more than noise, or to the reach; the
  // 10 % and 90 % levels of the rise between those ends give the width.
  void MeasureProfile(const std::vector<float> &p, const std::vector<int> &px,
                      const std::vector<int> &py, TDirection dir,
                      std::vector<std::pair<float, float>> &out) const {
    const int n = int(p.size());
    const int reach = std::max(3, int(std::lround(m_reach / dir.step)));
    const auto at = [&](int i) { return p[size_t(i)]; };
    const auto slope = [&](int i) { return at(std::min(n - 1, i + 1)) - at(std::max(0, i - 1)); };
    for (int i = 1; i + 1 < n; ++i) {
      // The steepest place of an edge.
      const float here = slope(i);
      if (std::fabs(here) < m_steepest || std::fabs(here) < std::fabs(slope(i - 1)) ||
          std::fabs(here) <= std::fabs(slope(i + 1)))
        continue;
      const bool rising = here > 0;
      // Walk to the dark end and to the bright end.
      const int toDark = rising ? -1 : 1;
      const int darkStart = rising ? i : i + 1, brightStart = rising ? i + 1 : i;
      int darkEnd = darkStart, brightEnd = brightStart;
      float darkest = at(darkStart), brightest = at(brightStart);
      bool ended = false;
      for (int k = darkStart + toDark; std::abs(k - darkStart) <= reach; k += toDark) {
        if (k < 0 || k >= n) {
          ended = true;
          break;
        }
        if (at(k) > darkest + m_tolerance)
          break;
        if (at(k) < darkest)
          darkest = at(k), darkEnd = k;
      }
      for (int k = brightStart - toDark; !ended && std::abs(k - brightStart) <= reach;
           k -= toDark) {
        if (k < 0 || k >= n) {
          ended = true;
          break;
        }
        if (at(k) < brightest - m_tolerance)
          break;
        if (at(k) > brightest)
          brightest = at(k), brightEnd = k;
      }
      if (ended)
        continue;
      const float rise = brightest - darkest;
      if (rise < m_weakest)
        continue;
      if (!AcrossEdge(px[size_t(i)], py[size_t(i)], dir))
        continue;
      const float low = darkest + 0.1f * rise, high = darkest + 0.9f * rise;
      const double darkAt = Crossing(p, darkStart, darkEnd, toDark, low, true);
      const double brightAt = Crossing(p, brightStart, brightEnd, -toDark, high, false);
      out.push_back({rise, float(std::fabs(brightAt - darkAt) * dir.step)});
      i = std::max(i, std::max(darkEnd, brightEnd) - 1); // one edge, one width
    }
  }

  // From start towards end by step: the first place the profile reaches
  // level (below it when `down`), between the last two values.
  static double Crossing(const std::vector<float> &p, int start, int end, int step, float level,
                         bool down) {
    const auto reached = [&](float v) { return down ? v <= level : v >= level; };
    for (int i = start; i != end + step; i += step)
      if (reached(p[size_t(i)])) {
        if (i == start)
          return i;
        const float before = p[size_t(i - step)], here = p[size_t(i)];
        const double t = here == before ? 1.0 : double(level - before) / double(here - before);
        return (i - step) + step * std::clamp(t, 0.0, 1.0);
      }
    return end;
  }

  // The edge crosses the line within 26 degrees of square.
  bool AcrossEdge(int x, int y, TDirection dir) const {
    const float gx = (g(x + 1, y - 1) + 2 * g(x + 1, y) + g(x + 1, y + 1)) -
                     (g(x - 1, y - 1) + 2 * g(x - 1, y) + g(x - 1, y + 1));
    const float gy = (g(x - 1, y + 1) + 2 * g(x, y + 1) + g(x + 1, y + 1)) -
                     (g(x - 1, y - 1) + 2 * g(x, y - 1) + g(x + 1, y - 1));
    const float magnitude = std::hypot(gx, gy);
    if (magnitude == 0)
      return false;
    const float along = std::fabs(gx * float(dir.dx) + gy * float(dir.dy)) / float(dir.step);
    return along >= 0.9f * magnitude;
  }

  int m_size;
  std::vector<float> m_grey;
  int m_reach;
  mutable float m_contrast = 0, m_tolerance = 2, m_steepest = 3, m_weakest = 10;
};

float Median(std::vector<float> &values) {
  const size_t k = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + ptrdiff_t(k), values.end());
  return values[k];
}
} // namespace

TWritingSharpness MeasureWritingSharpness(const TRgbView &page, int /*textPosition*/) {
  TWritingSharpness result;
  result.regions.fill(-1);
  const int across = std::max(page.width, page.height);
  const double unit = across / kSharpnessPageWidth;
  const int cell = std::max(2, int(std::lround(kCell * unit)));
  const int tile = std::max(24, int(std::lround(kTile * unit)));
  if (page.width < 2 * tile || page.height < tile)
    return result;
  TReduced reduced = Reduce(page, cell);
  const std::vector<uint8_t> stroke = FindStrokes(reduced, page, unit);
  const int w = reduced.width;

  std::array<double, kBlurRegions> weight{};
  for (int region = 0; region < kBlurRegions; ++region) {
    const bool right = region >= 5;
    const int band = region % 5;
    const int x0 = right ? page.width / 2 : 0, x1 = right ? page.width : page.width / 2;
    const int y0 = int(int64_t(page.height) * band / 5),
              y1 = int(int64_t(page.height) * (band + 1) / 5);
    // The tiles richest in strokes.
    struct TCandidate {
      int x, y, strokes;
    };
    std::vector<TCandidate> candidates;
    for (int ty = y0; ty + tile <= std::max(y1, y0 + tile) && ty + tile <= page.height;
         ty += tile / 2)
      for (int tx = x0; tx + tile <= x1; tx += tile / 2) {
        int strokes = 0;
        for (int cy = ty / cell; cy < std::min(reduced.height, (ty + tile) / cell); ++cy)
          for (int cx = tx / cell; cx < std::min(w, (tx + tile) / cell); ++cx)
            strokes += stroke[size_t(cy) * w + cx];
        if (strokes >= 4)
          candidates.push_back({tx, ty, strokes});
      }
    std::sort(candidates.begin(), candidates.end(),
              [](const TCandidate &a, const TCandidate &b) { return a.strokes > b.strokes; });
    std::array<std::vector<float>, 4> widths, rises;
    std::vector<TCandidate> taken;
    for (const TCandidate &c : candidates) {
      if (int(taken.size()) == kTilesPerRegion)
        break;
      const bool overlaps = std::any_of(taken.begin(), taken.end(), [&](const TCandidate &t) {
        return std::abs(t.x - c.x) < tile && std::abs(t.y - c.y) < tile;
      });
      if (overlaps)
        continue;
      taken.push_back(c);
      TTileEdges(page, c.x, c.y, tile, unit).Measure(widths, rises);
    }
    // A straight shake smears a thin stroke into a pale band whose sides are
    // as sharp as the stroke was thin: its edges keep their width and lose
    // their contrast, in the direction of the shake only. The contrast of the
    // edges one way against the contrast the other ways then tells how far
    // a stroke of ordinary width was drawn out.
    std::array<float, 4> contrast{};
    float strongest = 0;
    for (int d = 0; d < 4; ++d)
      if (int(rises[size_t(d)].size()) >= kFewestEdges) {
        contrast[size_t(d)] = Percentile(rises[size_t(d)], 0.9);
        strongest = std::max(strongest, contrast[size_t(d)]);
      }
    double widest = -1;
    for (int d = 0; d < 4; ++d) {
      std::vector<float> &found = widths[size_t(d)];
      if (int(found.size()) < kFewestEdges)
        continue;
      double width = Median(found);
      // Only a loss well beyond what the strokes' own shapes and printed lines
      // running one way give a sharp page.
      if (contrast[size_t(d)] > 0 && strongest >= kLostContrast * contrast[size_t(d)])
        width = std::max(width, kStrokeWidth * unit * (strongest / contrast[size_t(d)] - 1));
      widest = std::max(widest, width);
    }
    if (widest < 0)
      continue;
    // What the camera itself leaves of a sharp edge (lens, demosaicking, its
    // JPEG) is a width in its own pixels, not on the paper; it is taken out as
    // widths of blurs add, in squares.
    const double paperWidth =
        std::sqrt(std::max(0.0, widest * widest - kCameraEdgeWidth * kCameraEdgeWidth));
    result.regions[size_t(region)] = BlurFigureOfEdgeWidth(paperWidth / unit);
    // The side the operator names does not weigh more: a wrong answer would
    // otherwise move the verdict, and writing on the other side is writing.
    weight[size_t(region)] = 1;
  }

  // The blurriest third of the writing decides, so that a sharp corner does
  // not carry a blurred page.
  std::vector<int> order;
  double total = 0;
  for (int region = 0; region < kBlurRegions; ++region)
    if (result.regions[size_t(region)] > 0) {
      order.push_back(region);
      total += weight[size_t(region)];
    }
  if (order.empty())
    return result;
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return result.regions[size_t(a)] < result.regions[size_t(b)]; });
  double sum = 0;
  for (const int region : order) {
    sum += weight[size_t(region)];
    if (3 * sum >= total) {
      result.page = result.regions[size_t(region)];
      break;
    }
  }
  return result;
}
