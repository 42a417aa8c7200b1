#include "imaging/PageFingerprint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
constexpr char kMagic = 'F';
constexpr char kVersion = 2; // one of another version is not compared
constexpr int kCells = kFingerprintColumns * kFingerprintRows;
constexpr int kHeader = 2;
// Ink of a cell in 1/kInkSteps of the paper's brightness; a cell darker than
// kInkSteps * 255 / kInkScale steps is as dark as any.
constexpr double kInkScale = 600;
constexpr double kThreshold = 6.0; // in ink steps per cell; set by bench/RepeatBench

struct TRegion {
  int left, top, width, height;
};

TRegion PageRegion(const TRgbView &reduced, const TCropRect &content) {
  int left = content.left, top = content.top;
  int width = content.right - content.left + 1, height = content.bottom - content.top + 1;
  // A page not found, or found far too small, is taken whole.
  if (width < reduced.width / 2 || height < reduced.height / 2 || left < 0 || top < 0 ||
      left + width > reduced.width || top + height > reduced.height) {
    left = top = 0;
    width = reduced.width;
    height = reduced.height;
  }
  // The page's own edge wavers between shots; the thumbnail starts inside it.
  const int insetX = width / 50, insetY = height / 50;
  return {left + insetX, top + insetY, width - 2 * insetX, height - 2 * insetY};
}

bool IsFingerprint(const QByteArray &f) {
  return f.size() == kHeader + kCells && f[0] == kMagic && f[1] == kVersion;
}

double Grey(const TGreyImage &image, int x, int y) {
  return image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
}

double GreyAt(const TGreyImage &image, double x, double y) {
  x = std::clamp(x, 0.0, image.width - 1.001);
  y = std::clamp(y, 0.0, image.height - 1.001);
  const int ix = int(x), iy = int(y);
  const double fx = x - ix, fy = y - iy;
  const int nx = std::min(ix + 1, image.width - 1), ny = std::min(iy + 1, image.height - 1);
  return (Grey(image, ix, iy) * (1 - fx) + Grey(image, nx, iy) * fx) * (1 - fy) +
         (Grey(image, ix, ny) * (1 - fx) + Grey(image, nx, ny) * fx) * fy;
}

double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// A straight edge: position = a + b * along.
struct TLine {
  double a = 0, b = 0;
  bool found = false;
};

// Least squares, once more without the points that lie off the first fit: a
// stamp or a finger at the page's edge does not bend it.
TLine FitLine(const std::vector<std::pair<double, double>> &points) {
  TLine line;
  std::vector<std::pair<double, double>> used = points;
  for (int pass = 0; pass < 2; ++pass) {
    if (used.size() < 5)
      return {};
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto &[x, y] : used) {
      sx += x;
      sy += y;
      sxx += x * x;
      sxy += x * y;
    }
    const double n = double(used.size());
    const double d = n * sxx - sx * sx;
    if (std::fabs(d) < 1e-9)
      return {};
    line.b = (n * sxy - sx * sy) / d;
    line.a = (sy - line.b * sx) / n;
    line.found = true;
    std::vector<double> residuals;
    for (const auto &[x, y] : used)
      residuals.push_back(std::fabs(y - line.a - line.b * x));
    const double limit = std::max(1.5, 2 * Median(residuals));
    std::vector<std::pair<double, double>> kept;
    for (const auto &[x, y] : used)
      if (std::fabs(y - line.a - line.b * x) <= limit)
        kept.push_back({x, y});
    used.swap(kept);
  }
  return line;
}

// The page's corners on the reduced photograph (top left, top right, bottom
// right, bottom left): its four edges against the darker desk, each fitted as a
// line, so that a turned or shifted shot maps the grid onto the same part of
// the page. Sides without a desk (a scan, a page filling the frame) are the
// image's own edges.
struct TQuad {
  double x[4], y[4];
};

TQuad FindPage(const TGreyImage &image) {
  const int w = image.width, h = image.height;
  TQuad quad{{0, double(w - 1), double(w - 1), 0}, {0, 0, double(h - 1), double(h - 1)}};
  std::vector<double> inner, frame;
  for (int y = h / 4; y < h * 3 / 4; y += 2)
    for (int x = w / 4; x < w * 3 / 4; x += 2)
      inner.push_back(Grey(image, x, y));
  for (int x = 0; x < w; x += 2) {
    frame.push_back(Grey(image, x, 0));
    frame.push_back(Grey(image, x, h - 1));
  }
  for (int y = 0; y < h; y += 2) {
    frame.push_back(Grey(image, 0, y));
    frame.push_back(Grey(image, w - 1, y));
  }
  const double paper = Median(inner), desk = Median(frame);
  if (paper - desk < 30)
    return quad;
  const double threshold = (paper + desk) / 2;
  const auto isPaper = [&](int x, int y) { return Grey(image, x, y) > threshold; };

  // Scanning inwards from each side across its middle three fifths.
  std::vector<std::pair<double, double>> top, bottom, left, right;
  const int stepX = std::max(1, w / 60), stepY = std::max(1, h / 40);
  for (int x = w / 5; x < w * 4 / 5; x += stepX) {
    for (int y = 0; y < h / 3; ++y)
      if (isPaper(x, y) && isPaper(x, y + 1)) {
        if (y > 0)
          top.push_back({x, y - 0.5});
        break;
      }
    for (int y = h - 1; y > h * 2 / 3; --y)
      if (isPaper(x, y) && isPaper(x, y - 1)) {
        if (y < h - 1)
          bottom.push_back({x, y + 0.5});
        break;
      }
  }
  for (int y = h / 5; y < h * 4 / 5; y += stepY) {
    for (int x = 0; x < w / 3; ++x)
      if (isPaper(x, y) && isPaper(x + 1, y)) {
        if (x > 0)
          left.push_back({y, x - 0.5});
        break;
      }
    for (int x = w - 1; x > w * 2 / 3; --x)
      if (isPaper(x, y) && isPaper(x - 1, y)) {
        if (x < w - 1)
          right.push_back({y, x + 0.5});
        break;
      }
  }
  TLine t = FitLine(top), b = FitLine(bottom), l = FitLine(left), r = FitLine(right);
  if (!t.found)
    t = {0, 0, true};
  if (!b.found)
    b = {double(h - 1), 0, true};
  if (!l.found)
    l = {0, 0, true};
  if (!r.found)
    r = {double(w - 1), 0, true};
  // Corner of a horizontal edge y = a + b x and a vertical one x = a + b y.
  const auto corner = [](const TLine &horizontal, const TLine &vertical, double &x, double &y) {
    x = (vertical.a + vertical.b * horizontal.a) / (1 - vertical.b * horizontal.b);
    y = horizontal.a + horizontal.b * x;
  };
  corner(t, l, quad.x[0], quad.y[0]);
  corner(t, r, quad.x[1], quad.y[1]);
  corner(b, r, quad.x[2], quad.y[2]);
  corner(b, l, quad.x[3], quad.y[3]);
  return quad;
}
} // namespace

QByteArray MakePageFingerprint(const TRgbView &page) {
  return MakePageFingerprint(GreyTenfold(page));
}

QByteArray MakePageFingerprint(const TGreyImage &reduced) {
  QByteArray fingerprint(kHeader + kCells, '\0');
  fingerprint[0] = kMagic;
  fingerprint[1] = kVersion;
  if (reduced.width < kFingerprintColumns || reduced.height < kFingerprintRows)
    return fingerprint;
  const TQuad quad = FindPage(reduced);

  // Every cell sampled at kSamples x kSamples points of the page, mapped onto
  // the photograph through the page's corners; the margin next to the page's
  // edge is left out.
  constexpr int kSamples = 10;
  constexpr double kInset = 0.02;
  std::vector<double> mean(kCells), bright(kCells);
  std::vector<double> samples(kSamples * kSamples);
  for (int cy = 0; cy < kFingerprintRows; ++cy)
    for (int cx = 0; cx < kFingerprintColumns; ++cx) {
      double sum = 0;
      for (int j = 0; j < kSamples; ++j)
        for (int i = 0; i < kSamples; ++i) {
          const double u =
              kInset + (1 - 2 * kInset) * (cx + (i + 0.5) / kSamples) / kFingerprintColumns;
          const double v =
              kInset + (1 - 2 * kInset) * (cy + (j + 0.5) / kSamples) / kFingerprintRows;
          const double x = (1 - u) * (1 - v) * quad.x[0] + u * (1 - v) * quad.x[1] +
                           u * v * quad.x[2] + (1 - u) * v * quad.x[3];
          const double y = (1 - u) * (1 - v) * quad.y[0] + u * (1 - v) * quad.y[1] +
                           u * v * quad.y[2] + (1 - u) * v * quad.y[3];
          sum += samples[size_t(j * kSamples + i)] = GreyAt(reduced, x, y);
        }
      const int cell = cy * kFingerprintColumns + cx;
      mean[size_t(cell)] = sum / samples.size();
      // The paper of the cell: what is brighter than the cell's mean.
      double brightSum = 0;
      int brightCount = 0;
      for (const double s : samples)
        if (s >= mean[size_t(cell)]) {
          brightSum += s;
          ++brightCount;
        }
      bright[size_t(cell)] = brightCount > 0 ? brightSum / brightCount : 0;
    }
  for (int cy = 0; cy < kFingerprintRows; ++cy)
    for (int cx = 0; cx < kFingerprintColumns; ++cx) {
      // A stamp or a heavy signature may cover a whole cell; most of its
      // neighbours still show the paper.
      std::vector<double> around;
      for (int ny = std::max(cy - 1, 0); ny <= std::min(cy + 1, kFingerprintRows - 1); ++ny)
        for (int nx = std::max(cx - 1, 0); nx <= std::min(cx + 1, kFingerprintColumns - 1); ++nx)
          around.push_back(bright[size_t(ny * kFingerprintColumns + nx)]);
      const double paper = std::max(Median(around), bright[size_t(cy * kFingerprintColumns + cx)]);
      const int cell = cy * kFingerprintColumns + cx;
      const double ink = paper > 0 ? std::clamp(1 - mean[size_t(cell)] / paper, 0.0, 1.0) : 0;
      fingerprint[kHeader + cell] = char(uint8_t(std::min(255.0, std::round(ink * kInkScale))));
    }
  return fingerprint;
}

double FingerprintDistance(const QByteArray &a, const QByteArray &b) {
  if (!IsFingerprint(a) || !IsFingerprint(b))
    return -1;
  const auto *pa = reinterpret_cast<const uint8_t *>(a.constData()) + kHeader;
  const auto *pb = reinterpret_cast<const uint8_t *>(b.constData()) + kHeader;
  // A frame shifted or turned a little moves the page's content by up to a
  // cell against the grid; the best of the nine placements is the distance.
  double best = -1;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int64_t total = 0;
      int count = 0;
      for (int y = 1; y < kFingerprintRows - 1; ++y)
        for (int x = 1; x < kFingerprintColumns - 1; ++x) {
          total += std::abs(int(pa[y * kFingerprintColumns + x]) -
                            int(pb[(y + dy) * kFingerprintColumns + x + dx]));
          ++count;
        }
      const double distance = double(total) / count;
      if (best < 0 || distance < best)
        best = distance;
    }
  return best;
}

double SamePageThreshold() {
  return kThreshold;
}

bool LooksLikeSamePage(const QByteArray &a, const QByteArray &b) {
  const double distance = FingerprintDistance(a, b);
  return distance >= 0 && distance <= kThreshold;
}

TRgbImage MakePageThumbnail(const TRgbView &reduced, const TCropRect &content, int width) {
  TRegion region = PageRegion(reduced, content);
  if (region.width <= 0 || region.height <= 0 || width <= 0)
    return {};
  width = std::min(width, region.width);
  const int height = std::max(1, int(std::lround(double(region.height) * width / region.width)));
  TRgbImage thumbnail(width, height);
  for (int ty = 0; ty < height; ++ty) {
    const int y0 = ty * region.height / height, y1 = (ty + 1) * region.height / height;
    for (int tx = 0; tx < width; ++tx) {
      const int x0 = tx * region.width / width, x1 = (tx + 1) * region.width / width;
      int sum[3] = {0, 0, 0};
      int count = 0;
      for (int y = y0; y < std::max(y1, y0 + 1); ++y) {
        const uint8_t *p = reduced.pixel(region.left + x0, region.top + y);
        for (int x = x0; x < std::max(x1, x0 + 1); ++x, p += 3, ++count)
          for (int k = 0; k < 3; ++k)
            sum[k] += p[k];
      }
      uint8_t *out = thumbnail.pixel(tx, ty);
      for (int k = 0; k < 3; ++k)
        out[k] = uint8_t(sum[k] / count);
    }
  }
  return thumbnail;
}
