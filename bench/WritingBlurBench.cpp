// Register spreads typeset and written with QPainter (Persian text in several
// Debian fonts, handwriting-like strokes, faint pencil, round stamps, sparse
// and dense pages, blank ruled pages, bare paper), photographed as a book on a
// desk (slight rotation and keystone, gutter shadow, uneven light, vignetting,
// sensor noise, camera JPEG) at 12, 24 and 35 megapixels, then blurred the
// ways a camera blurs: lens defocus as a disk, Gaussian, straight motion at
// several angles, curved shakes, one page of the spread out of focus; and
// sharp pages spoilt otherwise (heavy compression, strong noise, under- and
// overexposure). Prints the blur verdict of every layout and degradation and
// the rates against their targets, then the blur step's share of a page's
// processing time.
//
//   writing_blur_bench [--full] [--only LAYOUT] [--keep DIR] [--old] [--threads N]
//
// By default every layout and degradation is photographed at one of the three
// sizes in turn, and a few layouts at all three for the comparison across
// sizes; --full takes every combination at every size. --old also prints the
// verdict of the sample variance the engine used before. Pages are made in N
// threads (4). Blur sizes are given
// at 6000 pixels across and scaled with the width.

#include "core/Keys.h"
#include "imaging/ByteBuffer.h"
#include "imaging/ImageFile.h"
#include "imaging/JpegWriter.h"
#include "imaging/PageSamples.h"
#include "imaging/QualityRules.h"
#include "imaging/SampleMeasures.h"
#include "imaging/TImPro.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace {
enum class TLayout {
  Typeset,
  OneSided,
  LastEntries,
  Dense,
  Handwriting,
  Pencil,
  Stamps,
  BlankRuled,
  BarePaper
};
constexpr TLayout kLayouts[] = {TLayout::Typeset, TLayout::OneSided,    TLayout::LastEntries,
                                TLayout::Dense,   TLayout::Handwriting, TLayout::Pencil,
                                TLayout::Stamps,  TLayout::BlankRuled,  TLayout::BarePaper};

const char *LayoutName(TLayout l) {
  switch (l) {
  case TLayout::Typeset: return "typeset";
  case TLayout::OneSided: return "one-sided";
  case TLayout::LastEntries: return "3 entries";
  case TLayout::Dense: return "dense";
  case TLayout::Handwriting: return "handwrit";
  case TLayout::Pencil: return "pencil";
  case TLayout::Stamps: return "stamps";
  case TLayout::BlankRuled: return "blank";
  case TLayout::BarePaper: return "bare";
  }
  return "";
}
bool Unwritten(TLayout l) {
  return l == TLayout::BlankRuled || l == TLayout::BarePaper;
}

enum class TKind { Sharp, Disk, Gauss, Motion, Curve, HalfDefocus, Jpeg30, Noise, Under, Over };
struct TDegradation {
  TKind kind = TKind::Sharp;
  double amount = 0; // radius, sigma or length at 6000 px across
  double angle = 0;  // degrees, for motion
  const char *name = "";
  bool heavy() const {
    return (kind == TKind::Disk && amount >= 4) || (kind == TKind::Gauss && amount >= 4) ||
           ((kind == TKind::Motion || kind == TKind::Curve) && amount >= 45) ||
           kind == TKind::HalfDefocus;
  }
  bool mild() const {
    return (kind == TKind::Disk && amount < 4) || (kind == TKind::Gauss && amount < 4) ||
           (kind == TKind::Motion && amount < 45);
  }
  bool sharp() const {
    return kind == TKind::Sharp || kind == TKind::Jpeg30 || kind == TKind::Noise ||
           kind == TKind::Under || kind == TKind::Over;
  }
};

const std::vector<TDegradation> &Degradations() {
  static const std::vector<TDegradation> list = {
      {TKind::Sharp, 0, 0, "sharp"},           {TKind::Jpeg30, 0, 0, "jpeg q30"},
      {TKind::Noise, 0, 0, "strong noise"},    {TKind::Under, 0, 0, "underexposed"},
      {TKind::Over, 0, 0, "overexposed"},      {TKind::Disk, 2, 0, "disk 2"},
      {TKind::Disk, 3, 0, "disk 3"},           {TKind::Disk, 4, 0, "disk 4"},
      {TKind::Disk, 6, 0, "disk 6"},           {TKind::Disk, 8, 0, "disk 8"},
      {TKind::Gauss, 3, 0, "gauss 3"},         {TKind::Gauss, 4, 0, "gauss 4"},
      {TKind::Gauss, 6, 0, "gauss 6"},         {TKind::Gauss, 8, 0, "gauss 8"},
      {TKind::Motion, 20, 0, "motion 20/0"},   {TKind::Motion, 20, 90, "motion 20/90"},
      {TKind::Motion, 45, 0, "motion 45/0"},   {TKind::Motion, 45, 30, "motion 45/30"},
      {TKind::Motion, 45, 45, "motion 45/45"}, {TKind::Motion, 45, 90, "motion 45/90"},
      {TKind::Motion, 90, 0, "motion 90/0"},   {TKind::Motion, 90, 45, "motion 90/45"},
      {TKind::Motion, 90, 90, "motion 90/90"}, {TKind::Curve, 50, 0, "curved 50"},
      {TKind::Curve, 80, 90, "curved 80"},     {TKind::HalfDefocus, 6, 0, "half disk 6"},
  };
  return list;
}

struct TSize {
  int width, height;
  const char *name;
};
constexpr TSize kSizes[] = {{4240, 2832, "12MP"}, {6000, 4000, "24MP"}, {7200, 4800, "35MP"}};

// Text of a register entry, in Persian.
const QString kPhrases[] = {
    QStringLiteral("اینجانب ساکن تهران خیابان آزادی پلاک ۱۲ به موجب این سند اقرار می نمایم"),
    QStringLiteral("فروشنده دانگ از ششدانگ یک باب خانه را به خریدار منتقل نمود"),
    QStringLiteral("شماره ملی ۰۰۱۲۳۴۵۶۷۸ تاریخ ۱۴۰۲/۰۵/۱۸ مبلغ سیصد میلیون ریال"),
    QStringLiteral("وکالت بلاعزل جهت فروش و انتقال خودرو سواری با کلیه اختیارات"),
    QStringLiteral("گواهی امضا و اثر انگشت ذیل سند در حضور سردفتر انجام شد"),
    QStringLiteral("متعهد گردید که تا پایان مهلت مقرر نسبت به تنظیم سند رسمی اقدام نماید"),
};

QStringList FontFamilies() {
  QStringList wanted = {QStringLiteral("Noto Naskh Arabic"),
                        QStringLiteral("Noto Sans Arabic"),
                        QStringLiteral("Noto Kufi Arabic"),
                        QStringLiteral("Nazli"),
                        QStringLiteral("Homa"),
                        QStringLiteral("Titr")};
  QStringList found;
  const QStringList families = QFontDatabase::families();
  for (const QString &f : wanted)
    if (families.contains(f))
      found << f;
  if (found.isEmpty())
    found << QStringLiteral("DejaVu Sans");
  return found;
}

// Everything one photograph needs, drawn in millimetres of the spread
// (700 x 480 mm, the gutter at x = 350).
struct TScene {
  TLayout layout;
  uint32_t seed;
  QStringList fonts;
};

void DrawRuling(QPainter &p, double x0, double x1, double spacing, QColor colour, double width) {
  p.setPen(QPen(colour, width));
  for (double y = 40; y < 460; y += spacing)
    p.drawLine(QPointF(x0, y), QPointF(x1, y));
}

void DrawTextLines(QPainter &p, const TScene &s, std::mt19937 &rng, double x0, double x1,
                   double yTop, double yBottom, double sizeMm, double spacing, QColor ink,
                   int lines) {
  std::uniform_int_distribution<int> phrase(0, 5), font(0, int(s.fonts.size()) - 1);
  int drawn = 0;
  for (double y = yTop; y < yBottom && drawn < lines; y += spacing, ++drawn) {
    QFont f(s.fonts[font(rng)]);
    f.setPixelSize(std::max(1, int(std::lround(sizeMm * 10))));
    p.save();
    p.scale(0.1, 0.1);
    p.setFont(f);
    p.setPen(ink);
    QString text;
    while (text.size() < int((x1 - x0) / sizeMm * 1.6))
      text += kPhrases[phrase(rng)] + QLatin1Char(' ');
    p.setLayoutDirection(Qt::RightToLeft);
    p.drawText(QRectF(x0 * 10, (y - sizeMm) * 10, (x1 - x0) * 10, sizeMm * 16),
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.restore();
  }
}

void DrawHandwriting(QPainter &p, std::mt19937 &rng, double x0, double x1, double yTop,
                     double yBottom, double spacing, QPen pen, int lines) {
  std::uniform_real_distribution<double> u(0, 1);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  int drawn = 0;
  for (double y = yTop; y < yBottom && drawn < lines; y += spacing, ++drawn) {
    double x = x1 - 5;
    const double end = x0 + (x1 - x0) * (0.1 + 0.3 * u(rng));
    while (x > end) {
      // One word: a connected run of loops and hooks along the line.
      QPainterPath path;
      path.moveTo(x, y);
      const int letters = 2 + int(u(rng) * 5);
      for (int k = 0; k < letters; ++k) {
        const double w = 2.5 + 3 * u(rng), h = 1.5 + 4 * u(rng);
        path.cubicTo(x - w * 0.3, y - h, x - w * 0.7, y - h * (u(rng) - 0.2), x - w,
                     y + (u(rng) - 0.5) * 1.5);
        x -= w;
      }
      p.drawPath(path);
      if (u(rng) < 0.6) // dots
        p.drawPoint(QPointF(x + 3 * u(rng), y - 4 - 2 * u(rng)));
      x -= 3 + 3 * u(rng);
    }
  }
}

void DrawStamp(QPainter &p, std::mt19937 &rng, QPointF centre, double radius, const TScene &s) {
  std::uniform_real_distribution<double> u(0, 1);
  const QColor ink(120, 60, 160, 170);
  p.setPen(QPen(ink, 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre, radius, radius);
  p.drawEllipse(centre, radius * 0.72, radius * 0.72);
  QFont f(s.fonts[0]);
  f.setPixelSize(40);
  p.save();
  for (int k = 0; k < 14; ++k) {
    p.save();
    p.translate(centre);
    p.rotate(k * 360.0 / 14 + 20 * u(rng));
    p.translate(0, -radius * 0.86);
    p.scale(0.1, 0.1);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(-40, -25, 80, 50), Qt::AlignCenter, QStringLiteral("دفتر"));
    p.restore();
  }
  p.restore();
  p.setPen(QPen(ink, 0.8));
  p.drawLine(centre + QPointF(-radius * 0.5, 0), centre + QPointF(radius * 0.5, 0));
}

// The spread itself, in millimetres.
void DrawSpread(QPainter &p, const TScene &s) {
  std::mt19937 rng(s.seed);
  std::uniform_real_distribution<double> u(0, 1);
  const QColor black(25, 25, 30), blue(30, 40, 120);
  const bool ruled =
      s.layout != TLayout::BarePaper && s.layout != TLayout::Typeset && s.layout != TLayout::Dense;
  if (ruled) {
    DrawRuling(p, 20, 335, 9, QColor(150, 160, 200), 0.25);
    DrawRuling(p, 365, 680, 9, QColor(150, 160, 200), 0.25);
    p.setPen(QPen(QColor(150, 160, 200), 0.25));
    for (const double x : {60.0, 300.0, 400.0, 640.0})
      p.drawLine(QPointF(x, 40), QPointF(x, 455));
  }
  const double pages[2][2] = {{25, 330}, {370, 675}};
  switch (s.layout) {
  case TLayout::Typeset:
    for (const auto &pg : pages)
      DrawTextLines(p, s, rng, pg[0], pg[1], 50, 450, 3.8, 8, black, 100);
    break;
  case TLayout::OneSided:
    DrawTextLines(p, s, rng, pages[1][0], pages[1][1], 48, 450, 3.5, 9, blue, 100);
    DrawHandwriting(p, rng, pages[1][0], pages[1][1], 52, 450, 9, QPen(blue, 0.45), 0);
    break;
  case TLayout::LastEntries:
    DrawTextLines(p, s, rng, pages[0][0], pages[0][1], 48, 80, 3.5, 9, black, 3);
    DrawStamp(p, rng, QPointF(250, 120), 18, s);
    break;
  case TLayout::Dense:
    for (const auto &pg : pages)
      DrawTextLines(p, s, rng, pg[0], pg[1], 40, 460, 2.4, 4.2, black, 200);
    break;
  case TLayout::Handwriting:
    for (const auto &pg : pages)
      DrawHandwriting(p, rng, pg[0], pg[1], 48, 450, 9, QPen(blue, 0.5), 100);
    break;
  case TLayout::Pencil:
    DrawTextLines(p, s, rng, pages[0][0], pages[0][1], 30, 36, 5, 8, black, 1);
    for (const auto &pg : pages)
      DrawHandwriting(p, rng, pg[0], pg[1], 48, 450, 9, QPen(QColor(150, 150, 155), 0.35), 100);
    break;
  case TLayout::Stamps:
    for (const auto &pg : pages)
      DrawHandwriting(p, rng, pg[0], pg[1], 48, 300, 9, QPen(black, 0.45), 100);
    DrawStamp(p, rng, QPointF(200, 380), 22, s);
    DrawStamp(p, rng, QPointF(540, 360), 25, s);
    DrawStamp(p, rng, QPointF(600, 150), 20, s);
    break;
  case TLayout::BlankRuled:
  case TLayout::BarePaper: break;
  }
}

// Camera and lighting of one photograph.
struct TCamera {
  double angle = 0;    // degrees
  double keystone = 0; // of the height, the top narrower
  double gutterDepth = 0.4;
  double lightSlope = 0.15;
  double vignette = 0.25;
  double exposure = 1;
  double noise = 3; // levels, before the JPEG
  int quality = 90;
};

// The spread on a desk, as the camera saw it before blur.
QImage Photograph(const TScene &s, const TCamera &cam, int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(QColor(70, 52, 40)); // the desk
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double mm = 0.9 * width / 700.0;
  // A keystone: the spread's top edge seen narrower than its bottom.
  const double w = 700 * mm, h = 480 * mm;
  const double cx = width / 2.0, cy = height / 2.0;
  const double k = cam.keystone * w / 2;
  QPolygonF target;
  target << QPointF(cx - w / 2 + k, cy - h / 2) << QPointF(cx + w / 2 - k, cy - h / 2)
         << QPointF(cx + w / 2, cy + h / 2) << QPointF(cx - w / 2, cy + h / 2);
  QPolygonF source;
  source << QPointF(0, 0) << QPointF(700, 0) << QPointF(700, 480) << QPointF(0, 480);
  QTransform perspective;
  QTransform::quadToQuad(source, target, perspective);
  QTransform rotation;
  rotation.translate(cx, cy).rotate(cam.angle).translate(-cx, -cy);
  p.setTransform(perspective * rotation);
  // A few leaves' edges under the spread, then the paper.
  p.fillRect(QRectF(-3, -2, 706, 485), QColor(200, 195, 180));
  p.fillRect(QRectF(0, 0, 700, 480), QColor(236, 231, 214));
  DrawSpread(p, s);
  p.end();

  // Gutter shadow, light falling across the desk, vignetting, exposure.
  const QTransform toImage = perspective * rotation;
  const QPointF gTop = toImage.map(QPointF(350, 0)), gBottom = toImage.map(QPointF(350, 480));
  const double shadowWidth = 12 * mm;
  for (int y = 0; y < height; ++y) {
    uchar *row = image.scanLine(y);
    const double t = double(y) / height;
    const double gx =
        gTop.x() + (gBottom.x() - gTop.x()) * (y - gTop.y()) / (gBottom.y() - gTop.y());
    for (int x = 0; x < width; ++x) {
      const double d = (x - gx) / shadowWidth;
      const double rx = (x - cx) / cx, ry = (y - cy) / cy;
      double f = (std::fabs(d) < 4 ? 1 - cam.gutterDepth * std::exp(-d * d) : 1) *
                 (1 - cam.lightSlope * (double(x) / width + 0.5 * t)) *
                 (1 - cam.vignette * 0.5 * (rx * rx + ry * ry)) * cam.exposure * 1.08;
      for (int c = 0; c < 3; ++c) {
        uchar &v = row[3 * x + c];
        v = uchar(std::clamp(int(std::lround(v * f)), 0, 255));
      }
    }
  }
  return image;
}

// Blurs.
void BoxAlong(QImage &image, int radius, bool rows) {
  if (radius <= 0)
    return;
  const int w = image.width(), h = image.height();
  const int n = rows ? w : h, lines = rows ? h : w, len = 2 * radius + 1;
  std::vector<int> line(size_t(n) * 3);
  for (int l = 0; l < lines; ++l) {
    const auto at = [&](int i) -> uchar * {
      return rows ? image.scanLine(l) + 3 * i : image.scanLine(i) + 3 * l;
    };
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c)
        line[3 * size_t(i) + c] = at(i)[c];
    for (int c = 0; c < 3; ++c) {
      const auto v = [&](int i) { return line[3 * size_t(std::clamp(i, 0, n - 1)) + c]; };
      int sum = 0;
      for (int k = -radius; k <= radius; ++k)
        sum += v(k);
      for (int i = 0; i < n; ++i) {
        at(i)[c] = uchar((sum + len / 2) / len);
        sum += v(i + radius + 1) - v(i - radius);
      }
    }
  }
}

void Gaussian(QImage &image, double sigma) {
  // Three box passes of the width that gives the same variance.
  const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  for (int pass = 0; pass < 3; ++pass) {
    BoxAlong(image, r, true);
    BoxAlong(image, r, false);
  }
}

// The mean over the given offsets: a disk, a straight or a curved path.
void Convolve(QImage &image, const std::vector<QPoint> &offsets, int fromX = 0, int toX = -1) {
  const int w = image.width(), h = image.height();
  if (toX < 0)
    toX = w;
  const QImage source = image.copy();
  const int n = int(offsets.size());
  std::vector<uint32_t> sum(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    std::fill(sum.begin(), sum.end(), 0);
    for (const QPoint &o : offsets) {
      const uchar *src = source.constScanLine(std::clamp(y + o.y(), 0, h - 1));
      for (int x = fromX; x < toX; ++x) {
        const int sx = std::clamp(x + o.x(), 0, w - 1);
        sum[3 * x] += src[3 * sx];
        sum[3 * x + 1] += src[3 * sx + 1];
        sum[3 * x + 2] += src[3 * sx + 2];
      }
    }
    uchar *out = image.scanLine(y);
    for (int x = 3 * fromX; x < 3 * toX; ++x)
      out[x] = uchar((sum[size_t(x)] + uint32_t(n / 2)) / uint32_t(n));
  }
}

// A disk of radius r: for every row of the disk, a run of pixels, summed from
// the row's running sums.
void Disk(QImage &image, double r, int fromX = 0, int toX = -1) {
  const int w = image.width(), h = image.height();
  if (toX < 0)
    toX = w;
  const int R = int(std::ceil(r));
  std::vector<int> half(size_t(2 * R + 1));
  int count = 0;
  for (int dy = -R; dy <= R; ++dy) {
    const double span = r * r + 0.5 - dy * dy;
    half[size_t(dy + R)] = span < 0 ? -1 : int(std::floor(std::sqrt(span)));
    count += span < 0 ? 0 : 2 * half[size_t(dy + R)] + 1;
  }
  // Running sums of every row, one channel after another.
  std::vector<uint32_t> sums(size_t(h) * (w + 1));
  const QImage source = image.copy();
  std::vector<uint32_t> total(static_cast<size_t>(w));
  for (int c = 0; c < 3; ++c) {
    for (int y = 0; y < h; ++y) {
      const uchar *row = source.constScanLine(y);
      uint32_t *s = &sums[size_t(y) * (w + 1)];
      s[0] = 0;
      for (int x = 0; x < w; ++x)
        s[x + 1] = s[x] + row[3 * x + c];
    }
    for (int y = 0; y < h; ++y) {
      std::fill(total.begin(), total.end(), 0);
      for (int dy = -R; dy <= R; ++dy) {
        const int a = half[size_t(dy + R)];
        if (a < 0)
          continue;
        const uint32_t *s = &sums[size_t(std::clamp(y + dy, 0, h - 1)) * (w + 1)];
        for (int x = fromX; x < toX; ++x) {
          const int x0 = x - a, x1 = x + a;
          uint32_t v = s[std::clamp(x1, 0, w - 1) + 1] - s[std::clamp(x0, 0, w - 1)];
          // beyond the sides, the side pixel repeated
          if (x0 < 0)
            v += uint32_t(-x0) * (s[1] - s[0]);
          if (x1 > w - 1)
            v += uint32_t(x1 - w + 1) * (s[w] - s[w - 1]);
          total[size_t(x)] += v;
        }
      }
      uchar *out = image.scanLine(y);
      for (int x = fromX; x < toX; ++x)
        out[3 * x + c] = uchar((total[size_t(x)] + uint32_t(count / 2)) / uint32_t(count));
    }
  }
}

// A straight motion at an angle: the page turned, shaken along its rows and
// turned back.
void MotionAt(QImage &image, double length, double angle) {
  const int w = image.width(), h = image.height();
  QTransform turn;
  turn.rotate(angle);
  QImage turned =
      image.transformed(turn, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
  BoxAlong(turned, int(std::lround(length / 2)), true);
  QImage back = turned.transformed(turn.inverted(), Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB888);
  image = back.copy((back.width() - w) / 2, (back.height() - h) / 2, w, h);
}

std::vector<QPoint> PathOffsets(double length, double angle, bool curved) {
  std::vector<QPoint> o;
  // Every second pixel of the path; the sensor's own blur closes the gaps.
  const int steps = std::max(2, int(std::lround(length / 2)));
  for (int i = 0; i <= steps; ++i) {
    const double t = double(i) / steps - 0.5;
    double a = angle * std::numbers::pi / 180;
    double x = t * length * std::cos(a), y = t * length * std::sin(a);
    if (curved) { // a hook: the hand swings back a little across the path
      x += 0.25 * length * (t * t - 0.25) * std::sin(a) * 2;
      y -= 0.25 * length * (t * t - 0.25) * std::cos(a) * 2;
    }
    const QPoint p(int(std::lround(x)), int(std::lround(y)));
    if (o.empty() || o.back() != p)
      o.push_back(p);
  }
  return o;
}

void AddNoise(QImage &image, double sigma, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> n(0, float(sigma));
  const int w = image.width(), h = image.height();
  std::vector<float> table(4096);
  for (float &v : table)
    v = n(rng);
  std::uniform_int_distribution<int> pick(0, 4095);
  for (int y = 0; y < h; ++y) {
    uchar *row = image.scanLine(y);
    int k = pick(rng);
    for (int x = 0; x < 3 * w; ++x) {
      k = (k * 1103 + 12345 + x) & 4095;
      row[x] = uchar(std::clamp(int(std::lround(row[x] + table[size_t(k)])), 0, 255));
    }
  }
}

TRgbImage ToRgb(const QImage &image) {
  TRgbImage out(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(out.row(y), image.constScanLine(y), size_t(image.width()) * 3);
  return out;
}

void WriteJpeg(const QString &fileName, const QImage &image, int quality) {
  TByteBuffer out;
  TJpegSettings settings;
  settings.quality = quality;
  settings.optimizeHuffman = false;
  const TRgbImage rgb = ToRgb(image);
  const size_t size = EncodeJpeg(rgb.view(), settings, out);
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(reinterpret_cast<const char *>(out.data()), qint64(size)) != qint64(size))
    qFatal("cannot write %s", qPrintable(fileName));
}

// The page a camera would have written.
QString Shoot(const QString &dir, TLayout layout, const TDegradation &deg, const TSize &size,
              uint32_t seed, const QStringList &fonts) {
  std::mt19937 rng(seed * 7919u + uint32_t(layout) * 31u);
  std::uniform_real_distribution<double> u(-1, 1);
  TCamera cam;
  cam.angle = 1.2 * u(rng);
  cam.keystone = 0.02 * (u(rng) + 1);
  cam.gutterDepth = 0.3 + 0.15 * u(rng);
  cam.lightSlope = 0.1 + 0.08 * u(rng);
  cam.exposure = 1 + 0.04 * u(rng);
  if (deg.kind == TKind::Under)
    cam.exposure = 0.45;
  if (deg.kind == TKind::Over)
    cam.exposure = 1.45;
  const TScene scene{layout, seed, fonts};
  QImage image = Photograph(scene, cam, size.width, size.height);
  const double scale = size.width / 6000.0;
  switch (deg.kind) {
  case TKind::Disk: Disk(image, deg.amount * scale); break;
  case TKind::Gauss: Gaussian(image, deg.amount * scale); break;
  case TKind::Motion:
    if (deg.angle == 0)
      BoxAlong(image, int(std::lround(deg.amount * scale / 2)), true);
    else if (deg.angle == 90)
      BoxAlong(image, int(std::lround(deg.amount * scale / 2)), false);
    else
      MotionAt(image, deg.amount * scale, deg.angle);
    break;
  case TKind::Curve: Convolve(image, PathOffsets(deg.amount * scale, deg.angle, true)); break;
  case TKind::HalfDefocus: Disk(image, deg.amount * scale, image.width() / 2, image.width()); break;
  default: break;
  }
  // The sensor: a little blur of its own, noise, then the camera's JPEG.
  Gaussian(image, 0.6 * scale);
  AddNoise(image, deg.kind == TKind::Noise ? 14 : cam.noise, seed);
  const QString file = dir +
                       QStringLiteral("/page-%1-%2-%3-%4")
                           .arg(int(layout))
                           .arg(int(deg.kind))
                           .arg(deg.amount)
                           .arg(size.width) +
                       QStringLiteral("-%1.jpg").arg(deg.angle);
  WriteJpeg(file, image, deg.kind == TKind::Jpeg30 ? 30 : cam.quality);
  return file;
}

// The blur figure of the engine before: the mean of ten 64 x 64 sample variances.
double FormerFigure(const TRgbImage &page, int textPosition) {
  double sum = 0;
  int counted = 0;
  for (const TSamplePoint at : BlurSamplePoints(page.width, page.height, textPosition)) {
    TRgbImage sample = CopySample(page.view(), at, kBlurSampleSize);
    const double b = SampleBlur(sample.view());
    if (b > 0)
      sum += b, ++counted;
  }
  return counted ? sum / counted : 250;
}

char Letter(TBlurStatus s) {
  return s == bsGreen ? 'G' : s == bsYellow ? 'Y' : 'R';
}

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct TRate {
  int hit = 0, all = 0;
  void add(bool ok) { hit += ok, ++all; }
  double percent() const { return all ? 100.0 * hit / all : 100; }
};
} // namespace

int main(int argc, char *argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  bool full = false, old = false;
  int only = -1, threadCount = 4;
  QString keep;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--full"))
      full = true;
    else if (args[i] == QLatin1String("--old"))
      old = true;
    else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
      only = args[++i].toInt();
    else if (args[i] == QLatin1String("--threads") && i + 1 < args.size())
      threadCount = std::max(1, args[++i].toInt());
    else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
      keep = args[++i];
  }
  QTemporaryDir temporary;
  const QString dir = keep.isEmpty() ? temporary.path() : keep;
  const QStringList fonts = FontFamilies();
  std::printf("fonts: %s\n", qPrintable(fonts.join(QStringLiteral(", "))));
  const auto &degradations = Degradations();
  // The layouts photographed at every size by default, for the comparison.
  const auto everySize = [&](int layout) { return full || layout == 0 || layout == 4; };

  // verdict[layout][degradation][size]: 0 green, 1 yellow, 2 red, -1 not taken
  std::map<std::tuple<int, int, int>, std::pair<TBlurStatus, double>> now, before;
  TRate heavyRed, sharpNotRed, sharpGreen, blankGreen, mildYellow, sameVerdict;
  TRate oldHeavyRed, oldSharpNotRed, oldSharpGreen, oldBlankGreen, oldMildYellow, oldSame;
  struct TJob {
    int l, d, z;
  };
  std::vector<TJob> jobs;
  for (int l = 0; l < int(std::size(kLayouts)); ++l)
    for (int d = 0; d < int(degradations.size()); ++d)
      for (int z = 0; z < 3; ++z)
        if ((only < 0 || l == only) && (everySize(l) || z == (l + d) % 3))
          jobs.push_back({l, d, z});
  std::mutex guard;
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t j; (j = next++) < jobs.size();) {
      const auto [l, d, z] = jobs[j];
      const TLayout layout = kLayouts[l];
      const uint32_t seed = uint32_t(1000 + 17 * l + d);
      const QString file = Shoot(dir, layout, degradations[size_t(d)], kSizes[z], seed, fonts);
      const TRgbImage page = LoadImageFile(file);
      if (keep.isEmpty())
        QFile::remove(file);
      TProcessResult r;
      // The operator names the wrong side of a one-sided page.
      const int textPosition = layout == TLayout::OneSided ? 0 : 2;
      MeasureBlur(page.view(), textPosition, r);
      const double f = old ? FormerFigure(page, textPosition) : 250;
      const std::lock_guard lock(guard);
      now[{l, d, z}] = {BlurStatusOf(r.avgBluriness), r.avgBluriness};
      if (old)
        before[{l, d, z}] = {BlurStatusOf(f), f};
    }
  };
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
      threads.emplace_back(work);
    for (std::thread &t : threads)
      t.join();
  }
  for (int l = 0; l < int(std::size(kLayouts)); ++l) {
    if (only >= 0 && l != only)
      continue;
    std::printf("\n%-16s", LayoutName(kLayouts[l]));
    for (const TSize &size : kSizes)
      std::printf(" %-14s", size.name);
    std::printf("\n");
    for (int d = 0; d < int(degradations.size()); ++d) {
      std::printf("  %-14s", degradations[size_t(d)].name);
      for (int z = 0; z < 3; ++z) {
        const auto it = now.find({l, d, z});
        if (it == now.end()) {
          std::printf(" %-14s", "-");
          continue;
        }
        QString cell = QStringLiteral("%1 %2")
                           .arg(QLatin1Char(Letter(it->second.first)))
                           .arg(it->second.second, 0, 'f', 0);
        if (old)
          cell += QStringLiteral(" (%1)").arg(QLatin1Char(Letter(before[{l, d, z}].first)));
        std::printf(" %-14s", qPrintable(cell));
      }
      std::printf("\n");
    }
  }

  const auto tally = [&](const auto &verdicts, TRate &heavy, TRate &notRed, TRate &green,
                         TRate &blank, TRate &mild, TRate &same) {
    for (const auto &[key, v] : verdicts) {
      const auto [l, d, z] = key;
      const TDegradation &deg = degradations[size_t(d)];
      if (Unwritten(kLayouts[l])) {
        if (deg.sharp())
          blank.add(v.first == bsGreen);
        continue;
      }
      if (deg.heavy())
        heavy.add(v.first == bsRed);
      if (deg.sharp()) {
        notRed.add(v.first != bsRed);
        green.add(v.first == bsGreen);
      }
      if (deg.mild())
        mild.add(v.first != bsGreen);
    }
    for (const auto &[key, v] : verdicts) {
      const auto [l, d, z] = key;
      if (z != 1 || Unwritten(kLayouts[l]) || degradations[size_t(d)].sharp())
        continue;
      for (const int other : {0, 2}) {
        const auto it = verdicts.find({l, d, other});
        if (it != verdicts.end())
          same.add(it->second.first == v.first);
      }
    }
  };
  tally(now, heavyRed, sharpNotRed, sharpGreen, blankGreen, mildYellow, sameVerdict);
  const auto line = [](const char *what, const TRate &r, double target) {
    std::printf("%-58s %4d of %4d = %5.1f %% (target %s%.0f %%)%s\n", what, r.hit, r.all,
                r.percent(), ">= ", target, r.percent() >= target ? "" : "  MISSED");
  };
  std::printf("\nrates of the engine\n");
  line("heavy blur (disk >= 4, sigma >= 4, motion >= 45, half) red", heavyRed, 99);
  line("sharp written pages not red", sharpNotRed, 99);
  line("sharp written pages green", sharpGreen, 95);
  line("blank ruled pages and bare paper green", blankGreen, 100);
  line("mild blur (disk 2-3, sigma 3, motion 20) at least yellow", mildYellow, 80);
  line("same blur, same verdict at 12 / 24 / 35 MP", sameVerdict, 95);
  if (old) {
    tally(before, oldHeavyRed, oldSharpNotRed, oldSharpGreen, oldBlankGreen, oldMildYellow,
          oldSame);
    std::printf("\nrates of the former sample variance\n");
    line("heavy blur red", oldHeavyRed, 99);
    line("sharp written pages not red", oldSharpNotRed, 99);
    line("sharp written pages green", oldSharpGreen, 95);
    line("blank ruled pages and bare paper green", oldBlankGreen, 100);
    line("mild blur at least yellow", oldMildYellow, 80);
    line("same blur, same verdict at 12 / 24 / 35 MP", oldSame, 95);
  }

  // The blur step against a page's whole processing (every switch on, the
  // fingerprint too), processor time of 24-megapixel pages.
  TImPro batch;
  batch.CheckColorDepth = batch.CheckLightness = batch.CheclBluriness = true;
  batch.AutoCrop = batch.AutoRotate = batch.DoResize = batch.MakeFingerprint = true;
  batch.textPosition = 2;
  std::vector<double> shares;
  for (const TLayout layout : {TLayout::Typeset, TLayout::Handwriting, TLayout::BarePaper}) {
    const QString file = Shoot(dir, layout, degradations[0], kSizes[1], 7, fonts);
    std::vector<double> pageTimes, blurTimes;
    QElapsedTimer timer;
    for (int run = 0; run < 5; ++run) {
      timer.start();
      batch.ProcessImage(file, dir + QStringLiteral("/out.jpg"), "0012345678", TKeys::Defaults());
      pageTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    const TRgbImage page = LoadImageFile(file);
    for (int run = 0; run < 9; ++run) {
      TProcessResult r;
      timer.start();
      MeasureBlur(page.view(), 2, r);
      blurTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    shares.push_back(MedianOf(blurTimes) / MedianOf(pageTimes));
    std::printf("%s 24 MP: processing %.0f ms, blur step %.1f ms\n", LayoutName(layout),
                MedianOf(pageTimes), MedianOf(blurTimes));
  }
  std::printf("blur step's share of a page's processing time: %.2f %% (target at most 5 %%)\n",
              100 * MedianOf(shares));
  return 0;
}
