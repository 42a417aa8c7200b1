/*
 * Renders artificial photographs of a register page, repeatable from their seeds.
 * RegisterPagePhoto draws a flat page on a canvas: first the printed table, then the handwriting,
 * which is placed by the cell boundaries that the table drawing returns. It then samples that page
 * through a rotation and a shift into the photo, adding uneven light and noise. Defocus and Shake
 * are applied afterwards to a finished image, in place, and both rest on the same two running box
 * means.
 */
#include "RegisterPages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace {
struct TInk {
  uint8_t r, g, b;
};

// Rect and Disc clip to the image, so callers may pass shapes that stick out of it. Put does no
// check of its own and relies on that clipping.
class TCanvas {
public:
  TCanvas(int w, int h, const uint8_t paper[3]) : image(w, h) {
    for (size_t i = 0; i < image.pixels.size(); i += 3) {
      image.pixels[i] = paper[0];
      image.pixels[i + 1] = paper[1];
      image.pixels[i + 2] = paper[2];
    }
  }
  // The near edge is cut down and the far edge rounded, so inside the image a shape at least half
  // a pixel thick never vanishes. A 1 pixel line at x = 10.3 fills column 10; at 10.6 it fills
  // columns 10 and 11.
  void Rect(double x, double y, double w, double h, TInk ink) {
    const int x0 = std::max(0, int(x)), y0 = std::max(0, int(y));
    const int x1 = std::min(image.width, int(x + w + 0.5)),
              y1 = std::min(image.height, int(y + h + 0.5));
    for (int yy = y0; yy < y1; ++yy)
      for (int xx = x0; xx < x1; ++xx)
        Put(xx, yy, ink);
  }
  // A pixel counts by the distance of its centre. With the smallest pen, r = 0.8, even a centre
  // midway between four pixels marks them, as they lie 0.71 away.
  void Disc(double cx, double cy, double r, TInk ink) {
    const int x0 = std::max(0, int(cx - r)), x1 = std::min(image.width - 1, int(cx + r + 1));
    const int y0 = std::max(0, int(cy - r)), y1 = std::min(image.height - 1, int(cy + r + 1));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
          Put(x, y, ink);
  }
  // A pen line from (x0, y0) to (x1, y1).
  void Line(double x0, double y0, double x1, double y1, double r, TInk ink) {
    // Discs are set about 0.7 radii apart so that they merge into a stroke. For length 10 and r =
    // 2 there are 7 steps and 8 discs. At least one step is taken, which avoids dividing by zero
    // and turns a line of no length into a dot.
    const double length = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(1, int(length / std::max(r * 0.7, 0.5)));
    for (int i = 0; i <= steps; ++i)
      Disc(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, r, ink);
  }
  void Put(int x, int y, TInk ink) {
    uint8_t *p = image.pixel(x, y);
    p[0] = ink.r;
    p[1] = ink.g;
    p[2] = ink.b;
  }
  TRgbImage image;
};

// Both lists hold one boundary more than there are cells. Row 0 is the heading, so entries start
// at row 1.
struct TTable {
  std::vector<double> columns; // boundaries, fractions of the width
  std::vector<double> rows;    // boundaries, fractions of the height
};

// The mean over [x - before, x + after] along every row, the edge pixels repeated.
void BoxAcross(TRgbImage &image, int before, int after) {
  // The sum always covers the window of the current x and is slid by one pixel at a time, so the
  // cost does not grow with the window. With one pixel on either side, 10, 20, 60 starts at 10 +
  // 10 + 20 = 40, giving 13, then 40 + 60 - 10 = 90, giving 30.
  const int w = image.width, length = before + after + 1;
  std::vector<uint8_t> line(size_t(w) * 3);
  for (int y = 0; y < image.height; ++y) {
    uint8_t *row = image.row(y);
    // The pixels leaving the window have already been overwritten in the row, so the sums read
    // this copy.
    std::memcpy(line.data(), row, line.size());
    const auto at = [&](int x, int c) {
      return int(line[3 * size_t(std::clamp(x, 0, w - 1)) + c]);
    };
    for (int c = 0; c < 3; ++c) {
      int sum = 0;
      for (int k = -before; k <= after; ++k)
        sum += at(k, c);
      for (int x = 0; x < w; ++x) {
        row[3 * size_t(x) + c] = uint8_t((sum + length / 2) / length);
        sum += at(x + after + 1, c) - at(x - before, c);
      }
    }
  }
}

// The mean over [y - before, y + after] down every column.
void BoxDown(TRgbImage &image, int before, int after) {
  const int h = image.height, length = before + after + 1;
  const size_t rowBytes = size_t(image.width) * 3;
  // The whole image is copied because rows above y are already blurred when their original values
  // must leave the sums.
  const TRgbImage source = image;
  const auto row = [&](int y) { return source.row(std::clamp(y, 0, h - 1)); };
  // One running sum per byte of a row lets the image be walked row by row instead of column by
  // column.
  std::vector<int> sums(rowBytes, 0);
  for (int k = -before; k <= after; ++k) {
    const uint8_t *r = row(k);
    for (size_t i = 0; i < rowBytes; ++i)
      sums[i] += r[i];
  }
  for (int y = 0; y < h; ++y) {
    uint8_t *out = image.row(y);
    for (size_t i = 0; i < rowBytes; ++i)
      out[i] = uint8_t((sums[i] + length / 2) / length);
    const uint8_t *in = row(y + after + 1), *gone = row(y - before);
    for (size_t i = 0; i < rowBytes; ++i)
      sums[i] += in[i] - gone[i];
  }
}

TTable DrawPrintedTable(TCanvas &c, uint32_t layoutSeed, bool faint) {
  // Random draws here depend on neither the page size nor the ink, so one layout seed gives the
  // same table at any size, faint or not. Adding or reordering a draw changes every table.
  std::mt19937 rng(layoutSeed * 2654435761u + 17);
  std::uniform_real_distribution<double> u(0, 1);
  const double W = c.image.width, H = c.image.height;
  // Faint ruling lies some 20 grey levels below the paper.
  const TInk print = faint ? TInk{196, 210, 232} : TInk{38, 36, 40};
  const double line = std::max(1.0, W / 1600);
  TTable table;
  const int columnCount = 6 + int(rng() % 3);
  std::vector<double> widths;
  for (int i = 0; i < columnCount; ++i)
    widths.push_back(0.6 + u(rng));
  // Widths are scaled to add up to 0.92, which puts the outer boundaries at 0.04 and 0.96.
  double sum = 0;
  for (const double w : widths)
    sum += w;
  double x = 0.04;
  table.columns.push_back(x);
  for (const double w : widths)
    table.columns.push_back(x += w / sum * 0.92);
  const int rowCount = 9 + int(rng() % 5);
  const double top = 0.14 + 0.04 * u(rng), headRow = 0.05 + 0.02 * u(rng);
  // The heading takes the first pair of boundaries; the remaining rows share the space down to
  // 0.95 evenly.
  table.rows.push_back(top);
  table.rows.push_back(top + headRow);
  for (int i = 0; i < rowCount; ++i)
    table.rows.push_back(top + headRow + (0.95 - top - headRow) * (i + 1) / rowCount);
  // Title and office lines of the printed header, and the column headings.
  for (int i = 0; i < 3; ++i) {
    double bx = 0.3 + 0.1 * u(rng);
    // The lowest of the three lines ends at 0.118, above the table, whose top is 0.14 or lower on
    // the page.
    const double by = 0.03 + i * 0.035, bh = 0.018;
    const double end = bx + 0.2 + 0.2 * u(rng);
    while (bx < end) {
      const double bw = 0.005 + 0.02 * u(rng);
      c.Rect(bx * W, by * H, bw * W, bh * H, print);
      bx += bw + 0.006;
    }
  }
  for (size_t i = 0; i + 1 < table.columns.size(); ++i) {
    double bx = table.columns[i] + 0.01;
    const double end = table.columns[i + 1] - 0.01 - 0.05 * u(rng);
    while (bx < end) {
      const double bw = 0.004 + 0.012 * u(rng);
      // The last block is cut at the end of the heading so that it cannot run into the next
      // column.
      c.Rect(bx * W, (table.rows[0] + headRow * 0.35) * H, std::min(bw, end - bx) * W,
             headRow * 0.3 * H, print);
      bx += bw + 0.005;
    }
  }
  for (const double cx : table.columns)
    c.Rect(cx * W - line / 2, table.rows.front() * H, line, (0.95 - table.rows.front()) * H, print);
  for (const double ry : table.rows)
    c.Rect(0.04 * W, ry * H - line / 2, 0.92 * W, line, print);
  return table;
}

void DrawHandwriting(TCanvas &c, const TTable &table, uint32_t pageSeed, TWriting writing) {
  // A generator of its own keeps the entries apart from the layout, so pages of one book differ in
  // writing only.
  std::mt19937 rng(pageSeed * 2246822519u + 3);
  std::uniform_real_distribution<double> u(0, 1);
  const double W = c.image.width, H = c.image.height;
  const TInk pen = rng() % 2 ? TInk{28, 40, 105} : TInk{30, 30, 34};
  const double r = std::max(0.8, W / 1400);
  // N columns have N + 1 boundaries, so the last column has index size - 2.
  const size_t lastColumn = table.columns.size() - 2;
  const double filled = 0.55 + 0.45 * u(rng); // how far down the page the entries go
  for (size_t row = 1; row + 1 < table.rows.size(); ++row) {
    // With 12 boundaries and filled = 0.6, row 7 (0.583) is still written and row 8 (0.667) ends
    // the page.
    if (double(row) / double(table.rows.size()) > filled)
      break;
    const double y0 = table.rows[row] * H, y1 = table.rows[row + 1] * H;
    for (size_t col = 0; col + 1 < table.columns.size(); ++col) {
      if (u(rng) < 0.2)
        continue;
      // The column's middle lies left of the fold when its boundaries add up to less than 1: 0.40
      // and 0.55 do. Skipped cells draw no further random numbers, so a one-sided page need not
      // repeat the entries of the two-sided page with the same seed.
      const bool left = table.columns[col] + table.columns[col + 1] < 1;
      if ((writing == TWriting::LeftSide && !left) || (writing == TWriting::RightSide && left))
        continue;
      const double x0 = table.columns[col] * W, x1 = table.columns[col + 1] * W;
      const int lines = 1 + int(rng() % 3);
      for (int l = 0; l < lines; ++l) {
        // Two lines in a cell 50 pixels high get their bases at 14 to 18 and 34 to 38 pixels.
        const double base = y0 + (y1 - y0) * (l + 0.7 + 0.2 * u(rng)) / (lines + 0.5);
        double x = x0 + (x1 - x0) * (0.05 + 0.3 * u(rng));
        const double stop = x0 + (x1 - x0) * (0.6 + 0.35 * u(rng));
        while (x < stop) {
          const double word = (x1 - x0) * (0.08 + 0.25 * u(rng));
          const double amp = (y1 - y0) * (0.05 + 0.06 * u(rng)) / lines;
          // One wave is 10 to 18 pen radii long, so letters scale with the pen and not with the
          // cell.
          const double freq = 2 * std::numbers::pi / (r * (10 + 8 * u(rng)));
          const double phase = 6.3 * u(rng);
          double px = x, py = base;
          for (double t = x; t < std::min(x + word, stop); t += r) {
            const double ny = base + amp * std::sin(freq * t + phase) +
                              amp * 0.6 * std::sin(freq * 0.37 * t + 2 * phase);
            c.Line(px, py, t, ny, r, pen);
            px = t;
            py = ny;
          }
          x += word + (x1 - x0) * (0.03 + 0.05 * u(rng));
        }
      }
      // Signatures in the last column, now and then a stamp across it.
      if (col == lastColumn && u(rng) < 0.6) {
        const double cx = (x0 + x1) / 2 + (x1 - x0) * 0.2 * (u(rng) - 0.5);
        const double cy = (y0 + y1) / 2, rx = (x1 - x0) * 0.3, ry = (y1 - y0) * 0.3;
        const double a = 1 + 2 * u(rng), b = 2 + 3 * u(rng), phase = 6.3 * u(rng);
        double px = cx, py = cy;
        // The curve runs through two sines of different speed. Its first segment goes from the
        // centre to the starting point at the same height.
        for (double t = 0; t < 6.3; t += 0.01) {
          const double nx = cx + rx * std::sin(a * t + phase), ny = cy + ry * std::sin(b * t);
          c.Line(px, py, nx, ny, r, pen);
          px = nx;
          py = ny;
        }
      }
      if (col == lastColumn && u(rng) < 0.25) {
        const TInk stamp{120, 62, 150};
        const double cx = x0 + (x1 - x0) * u(rng), cy = y0 + (y1 - y0) * u(rng);
        const double R = (y1 - y0) * (0.5 + 0.3 * u(rng));
        // The angle step moves r along the outer ring, less than a disc's radius, so both rings
        // come out unbroken.
        for (double t = 0; t < 6.3; t += r / R)
          for (const double rr : {R, R * 0.75})
            c.Disc(cx + rr * std::cos(t), cy + rr * std::sin(t), r * 1.2, stamp);
        for (int k = 0; k < 12; ++k)
          c.Rect(cx + R * 0.5 * (u(rng) - 0.5) * 2, cy + R * 0.5 * (u(rng) - 0.5) * 2, R * 0.12,
                 R * 0.08, stamp);
      }
    }
  }
}
} // namespace

TRgbImage RegisterPagePhoto(uint32_t layoutSeed, uint32_t pageSeed, const TShot &shot, int width,
                            int height, const TSheet &sheet) {
  // A 1000 x 800 frame with fill 0.86 gets a page of 860 x 593; the height is capped at 0.9 of the
  // frame.
  const int pw = int(width * shot.fill), ph = std::min(int(pw / 1.45), int(height * 0.9));
  TCanvas page(pw, ph, sheet.paper);
  const TTable table = DrawPrintedTable(page, layoutSeed, sheet.faintPrint);
  if (sheet.writing != TWriting::None)
    DrawHandwriting(page, table, pageSeed, sheet.writing);

  TRgbImage photo(width, height);
  const double angle = shot.angle * std::numbers::pi / 180;
  const double cs = std::cos(angle), sn = std::sin(angle);
  const double cx = width / 2.0 + shot.shiftX * width, cy = height / 2.0 + shot.shiftY * height;
  // Xorshift can never leave zero; adding 1 keeps seed 0 from starting there.
  uint32_t noise = shot.noiseSeed * 747796405u + 1;
  for (int y = 0; y < height; ++y) {
    uint8_t *out = photo.row(y);
    for (int x = 0; x < width; ++x, out += 3) {
      const double dx = x - cx, dy = y - cy;
      // Each photo pixel is traced back to the page, so turning leaves no holes. At 90 degrees the
      // page's bottom edge lies at the right of the photo.
      const double u = cs * dx - sn * dy + pw / 2.0, v = sn * dx + cs * dy + ph / 2.0;
      double rgb[3];
      // The blend reads the pixel to the right and the row below, so the last column and row are
      // left to the desk.
      if (u >= 0 && v >= 0 && u < pw - 1 && v < ph - 1) {
        const int iu = int(u), iv = int(v);
        const double fu = u - iu, fv = v - iv;
        const uint8_t *a = page.image.pixel(iu, iv), *b = page.image.pixel(iu, iv + 1);
        for (int k = 0; k < 3; ++k)
          rgb[k] =
              (a[k] * (1 - fu) + a[k + 3] * fu) * (1 - fv) + (b[k] * (1 - fu) + b[k + 3] * fu) * fv;
      } else {
        rgb[0] = 96;
        rgb[1] = 68;
        rgb[2] = 48;
      }
      // Light falls from the full exposure at the top left to about 0.8 of it at the bottom right,
      // on desk and page alike.
      const double light = shot.exposure * (1 - 0.12 * x / width - 0.08 * y / height);
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      // One offset from -5 to 5 serves all three channels, so the grain is grey.
      const int n = int(noise % 11) - 5;
      for (int k = 0; k < 3; ++k)
        out[k] = uint8_t(std::clamp(int(rgb[k] * light) + n, 0, 255));
    }
  }
  return photo;
}

// Three box means in each direction make the Gaussian.
void Defocus(TRgbImage &image, double sigma) {
  if (sigma <= 0)
    return;
  const int n = 3;
  // A box of width w has variance (w * w - 1) / 12, and variances of passes add up. Sigma 4 gives
  // an ideal width of 8.06, hence the odd widths 7 and 9 around it, with m = 2: passes of 7, 7 and
  // 9. Odd widths keep the image from shifting. A sigma of 0.3 gives three widths of 1 and changes
  // nothing.
  const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
  int lower = int(std::floor(ideal));
  if (lower % 2 == 0)
    --lower;
  const int upper = lower + 2;
  const int m = int(std::lround((12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) /
                                (-4.0 * lower - 4)));
  for (int i = 0; i < n; ++i) {
    const int r = ((i < m ? lower : upper) - 1) / 2;
    BoxAcross(image, r, r);
    BoxDown(image, r, r);
  }
}

void Shake(TRgbImage &image, int length, bool across) {
  if (length <= 1)
    return;
  // The window holds exactly `length` pixels: 40 becomes 20 before, the pixel itself and 19 after.
  const int before = length / 2, after = length - 1 - before;
  if (across)
    BoxAcross(image, before, after);
  else
    BoxDown(image, before, after);
}
