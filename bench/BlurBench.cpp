// Photographs generated register pages at camera sizes, blurs them as a
// defocused lens or a shaking hand would, and prints the blur verdict the
// engine gives each page at each level, with the verdict the rule before ink
// was told from blank paper would have given. Then the two rates: how many
// heavily blurred pages are found unsuitable, and how many pages that are not
// blurred, or are blank, are called worse than they are. Last, the blur step's
// share of a page's processing time.
//
//   blur_bench [--pages N] [--only P] [--detail] [--keep]
//
// N written pages (default 10; every second one 12 megapixels, the others 24;
// writing on the left, the right or both sides; colour and near-grey paper)
// and two blank pages with faint printed ruling. Levels are given at a width
// of 6000 pixels and scaled with the page's width.

#include "../tests/imaging/RegisterPages.h"

#include "core/Keys.h"
#include "imaging/ByteBuffer.h"
#include "imaging/ImageFile.h"
#include "imaging/JpegWriter.h"
#include "imaging/PageSamples.h"
#include "imaging/QualityRules.h"
#include "imaging/TImPro.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr int kDefocus[] = {0, 1, 2, 3, 4, 6, 8, 10}; // Gaussian sigma, px at 6000 wide
constexpr int kShakes[] = {15, 30, 45, 60, 90};       // length of the motion, px at 6000 wide

// One kind and strength of blur; the amount stays in pixels of a 6000-pixel-wide page, and main
// scales it just before blurring.
struct TLevel {
  enum Kind { Sharp, Defocus, ShakeAcross, ShakeDown } kind = Sharp;
  int amount = 0;
  // Judged on the unscaled amount, so a level is heavy or not alike for both page sizes: defocus 3
  // is not, 4 is; a shake of 30 is not, 45 is.
  bool heavy() const { return kind == Defocus ? amount >= 4 : kind != Sharp && amount >= 45; }
  QString name() const {
    switch (kind) {
    case Sharp: return QStringLiteral("sharp");
    case Defocus: return QStringLiteral("defocus %1").arg(amount);
    case ShakeAcross: return QStringLiteral("shake across %1").arg(amount);
    case ShakeDown: return QStringLiteral("shake down %1").arg(amount);
    }
    return {};
  }
};

// Sharp comes first, then 7 defocus and 10 shake levels. The zero in kDefocus is skipped because
// the sharp level already covers it. Verdicts are stored by position in this list.
std::vector<TLevel> Levels() {
  std::vector<TLevel> levels{{TLevel::Sharp, 0}};
  for (const int sigma : kDefocus)
    if (sigma > 0)
      levels.push_back({TLevel::Defocus, sigma});
  for (const TLevel::Kind kind : {TLevel::ShakeAcross, TLevel::ShakeDown})
    for (const int length : kShakes)
      levels.push_back({kind, length});
  return levels;
}

struct TBenchPage {
  int width = 0;
  int height = 0;
  TSheet sheet;
  int textPosition = 2;
  uint32_t seed = 1;
  bool blank() const { return sheet.writing == TWriting::None; }
  QString name() const {
    const char *side = sheet.writing == TWriting::LeftSide    ? "left"
                       : sheet.writing == TWriting::RightSide ? "right"
                       : sheet.writing == TWriting::None      ? "blank"
                                                              : "both";
    return QStringLiteral("%1 MP %2 %3")
        .arg(qRound(width * double(height) / 1e6))
        .arg(QLatin1String(side), sheet.paper[2] + 5 < sheet.paper[0] ? "colour" : "grey");
  }
};

// Every property follows from the index, so the same count gives the same pages. Two blank pages
// follow the written ones, and as sizes alternate, one of them is large and one small.
std::vector<TBenchPage> Pages(int written) {
  std::vector<TBenchPage> pages;
  const TWriting sides[] = {TWriting::LeftSide, TWriting::RightSide, TWriting::BothSides};
  for (int i = 0; i < written + 2; ++i) {
    TBenchPage p;
    const bool large = i % 2 == 0;
    p.width = large ? 6000 : 4256;
    p.height = large ? 4000 : 2832;
    p.seed = uint32_t(i + 1);
    if (i < written) {
      p.sheet.writing = sides[i % 3];
      p.textPosition = i % 3; // where the operator says the text is
    } else {
      p.sheet.writing = TWriting::None;
      p.sheet.faintPrint = true;
      p.textPosition = i % 3;
    }
    // Papers change in pairs of pages, so that each paper comes at both sizes: indexes 2, 3, 6 and
    // 7 are near-grey.
    if ((i / 2) % 2 == 1) {
      p.sheet.paper[0] = 224;
      p.sheet.paper[1] = 224;
      p.sheet.paper[2] = 221;
    }
    pages.push_back(p);
  }
  return pages;
}

void WriteJpeg(const QString &fileName, const TRgbImage &image) {
  TByteBuffer out;
  TJpegSettings settings;
  settings.quality = 92;
  settings.optimizeHuffman = false;
  const size_t size = EncodeJpeg(image.view(), settings, out);
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(reinterpret_cast<const char *>(out.data()), qint64(size)) != qint64(size))
    qFatal("cannot write %s", qPrintable(fileName));
}

struct TVerdict {
  double avg = 0;
  TBlurStatus blur = bsGreen;
  int status = 0;
  // The averages come from two different measures, so only the blur status and the quality status
  // are compared.
  bool operator==(const TVerdict &o) const { return blur == o.blur && status == o.status; }
};

// The measure before ink was told from blank paper: the variance of the whole
// sample's Sobel edge image, flat below 50.
double FormerSampleBlur(const TRgbImage &sample) {
  const int w = sample.width, h = sample.height;
  std::vector<int> grey(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t *p = sample.pixel(x, y);
      grey[size_t(y) * w + x] = (21 * p[0] + 71 * p[1] + 8 * p[2]) / 100;
    }
  const auto g = [&](int x, int y) { return grey[size_t(y) * w + x]; };
  // The outermost pixels have no full 3 x 3 neighbourhood and keep 0, but they still count in the
  // mean and the variance.
  std::vector<double> edge(size_t(w) * h, 0);
  for (int y = 1; y <= h - 2; ++y)
    for (int x = 1; x <= w - 2; ++x) {
      const int gx = (g(x + 1, y - 1) + 2 * g(x + 1, y) + g(x + 1, y + 1)) -
                     (g(x - 1, y - 1) + 2 * g(x - 1, y) + g(x - 1, y + 1));
      const int gy = (g(x - 1, y + 1) + 2 * g(x, y + 1) + g(x + 1, y + 1)) -
                     (g(x - 1, y - 1) + 2 * g(x, y - 1) + g(x + 1, y - 1));
      // A quarter of the gradient, of which the low eight bits are kept: gx 1020 with gy 510 gives
      // 1140, then 285, stored as 29. The squares add up to about two million at most, well inside
      // an int.
      edge[size_t(y) * w + x] = double(int(std::sqrt(double(gx * gx + gy * gy)) / 4) & 0xFF);
    }
  double sum = 0, squares = 0;
  for (const double e : edge)
    sum += e;
  const double mean = sum / double(edge.size());
  for (const double e : edge)
    squares += (e - mean) * (e - mean);
  const double variance = squares / double(edge.size());
  // -1 marks a flat sample, which OldVerdict leaves out of its average; a variance of exactly 50
  // still counts.
  return variance >= 50 ? variance : -1;
}

// The verdict the former measure gives the page the engine saw.
TVerdict OldVerdict(const QString &file, int textPosition, const TPageChecks &checks) {
  const TRgbImage page = LoadImageFile(file);
  double sum = 0;
  int counted = 0;
  for (const TSamplePoint at : BlurSamplePoints(page.width, page.height, textPosition)) {
    const double b = FormerSampleBlur(CopySample(page.view(), at, kBlurSampleSize));
    // Flat samples are skipped rather than averaged as low values: 300, 100 and -1 give 200 from
    // two samples.
    if (b > 0) {
      sum += b;
      ++counted;
    }
  }
  TVerdict v;
  // 250 is used when every sample is flat, which also avoids a division by zero.
  v.avg = counted ? sum / counted : 250;
  v.blur = BlurStatusOf(v.avg);
  // Size, colour and light come from the engine's own checks, so a status that differs from the
  // engine's can only come from the blur verdict.
  v.status = QualityStatusOf(checks.sizeIsOk, checks.colorIsOk, checks.lightStatus, v.blur);
  return v;
}

char Letter(TBlurStatus status) {
  return status == bsGreen ? 'G' : status == bsYellow ? 'Y' : 'R';
}

// The average is padded to six places: green, status 1 and 250 make nine characters, which fits
// the tables' columns of ten.
QString Cell(const TVerdict &v) {
  return QStringLiteral("%1%2 %3")
      .arg(QLatin1Char(Letter(v.blur)))
      .arg(v.status)
      .arg(v.avg, 6, 'f', 0);
}

// An even count gives the upper middle: of six shares, the fourth smallest. Sorting an empty
// vector does nothing, so the test can follow it.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}
} // namespace

// Works in three stages: blur and judge each page at each level, print and count the verdicts,
// then time the blur step on the sharp files the first stage left. Targets are only printed;
// missing them does not change the exit code.
int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  int written = 10, only = 0;
  bool detail = false, keep = false;
  for (int i = 0; i < args.size(); ++i) {
    // An option that lacks its value is passed over like an unknown one. A --pages value that is
    // no number reads as 0 and becomes 1.
    if (args[i] == QLatin1String("--pages") && i + 1 < args.size())
      written = std::max(1, args[++i].toInt());
    else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
      only = args[++i].toInt(); // one page, for a closer look
    else if (args[i] == QLatin1String("--detail"))
      detail = true;
    else if (args[i] == QLatin1String("--keep"))
      keep = true;
  }
  QTemporaryDir dir;
  dir.setAutoRemove(!keep);
  const std::vector<TBenchPage> pages = Pages(written);
  const std::vector<TLevel> levels = Levels();

  TImPro engine;
  engine.CheckColorDepth = engine.CheckLightness = engine.CheclBluriness = true;
  engine.AutoCrop = engine.AutoRotate = true;
  // verdicts[page][level]: the engine's and the former rule's.
  std::vector<std::vector<TVerdict>> now(pages.size()), before(pages.size());
  // Gets one entry per page in page order, so the timing loop can look files up by page index;
  // that holds only when no page is skipped.
  std::vector<QString> sharpFiles;
  for (size_t p = 0; p < pages.size(); ++p) {
    const TBenchPage &page = pages[p];
    if (only > 0 && int(p) + 1 != only)
      continue;
    // Tilt, shift and exposure depend on the page index alone, so that runs can be compared: the
    // first page gets angle -0.6, shift -0.004 and exposure 0.95.
    TShot shot;
    shot.angle = 0.3 * (int(p % 5) - 2);
    shot.shiftX = 0.004 * (int(p % 3) - 1);
    shot.exposure = 0.95 + 0.02 * double(p % 4);
    shot.noiseSeed = page.seed;
    const TRgbImage photo =
        RegisterPagePhoto(3, page.seed, shot, page.width, page.height, page.sheet);
    engine.textPosition = page.textPosition;
    // On a 4256-pixel-wide page the scale is about 0.709, so defocus 4 becomes 2.84 and a shake of
    // 45 becomes 32 pixels.
    const double scale = page.width / 6000.0;
    std::printf("page %zu: %s, text position %d\n", p + 1, qPrintable(page.name()),
                page.textPosition);
    std::fflush(stdout);
    for (const TLevel &level : levels) {
      // Each level starts from a fresh copy of the photograph; otherwise the blurs would add up.
      TRgbImage blurred = photo;
      if (level.kind == TLevel::Defocus)
        Defocus(blurred, level.amount * scale);
      else if (level.kind != TLevel::Sharp)
        Shake(blurred, int(std::lround(level.amount * scale)), level.kind == TLevel::ShakeAcross);
      // The sharp file keeps its own name because it is timed later. The blurred one is
      // overwritten at each level, so both measures must read it before the next pass.
      const QString file =
          dir.filePath(level.kind == TLevel::Sharp ? QStringLiteral("page%1.jpg").arg(p + 1)
                                                   : QStringLiteral("blurred.jpg"));
      WriteJpeg(file, blurred);
      if (level.kind == TLevel::Sharp)
        sharpFiles.push_back(file);
      const TProcessResult r =
          engine.ProcessImage(file, QString(), QByteArray(), TKeys::Defaults());
      // Must be filled before OldVerdict is called, which takes the size, colour and light results
      // from it.
      TPageChecks checks;
      ApplyPageChecks(checks, r, TSizeRule::AtLeastMinWidth, engine);
      // Appended in the order of levels, so now[p][l] and before[p][l] belong to levels[l].
      now[p].push_back({r.avgBluriness, checks.blurStatus, checks.status});
      before[p].push_back(OldVerdict(file, page.textPosition, checks));
      if (detail) {
        QStringList values;
        for (const double b : r.b_val)
          values << QString::number(b, 'f', 0);
        std::printf("  %-16s %s  (former %s)  b: %s\n", qPrintable(level.name()),
                    qPrintable(Cell(now[p].back())), qPrintable(Cell(before[p].back())),
                    qPrintable(values.join(QLatin1Char(' '))));
        std::fflush(stdout);
      }
    }
  }

  // The tables and the timing index every page, and the skipped ones have no verdicts.
  if (only > 0)
    return 0;
  std::printf("\nverdict per level: blur status (G green, Y yellow, R red), quality status "
              "(1 good, 2 acceptable, 3 unsuitable) and avgBluriness; below each, the former "
              "rule's\n");
  std::printf("%-16s", "page");
  for (size_t p = 0; p < pages.size(); ++p)
    std::printf(" | %-10s", qPrintable(QStringLiteral("%1 %2").arg(p + 1).arg(
                                pages[p].blank() ? QStringLiteral("blank")
                                                 : QStringLiteral("%1MP").arg(qRound(
                                                       pages[p].width * pages[p].height / 1e6)))));
  std::printf("\n");
  for (size_t l = 0; l < levels.size(); ++l) {
    std::printf("%-16s", qPrintable(levels[l].name()));
    for (size_t p = 0; p < pages.size(); ++p)
      std::printf(" | %-10s", qPrintable(Cell(now[p][l])));
    std::printf("\n%-16s", "  former");
    for (size_t p = 0; p < pages.size(); ++p)
      std::printf(" | %-10s", qPrintable(Cell(before[p][l])));
    std::printf("\n");
  }

  // A 12-megapixel page is below the minimum width and so unsuitable whatever
  // its blur; the blur verdict alone is counted too, by size.
  int heavy = 0, unsuitable = 0, clean = 0, alarms = 0, blankSharp = 0, blankAlarms = 0;
  int blankBlurred = 0, blankNotGreen = 0;
  int heavyBySize[2] = {0, 0}, redBySize[2] = {0, 0}; // 12, 24 megapixels
  for (size_t p = 0; p < pages.size(); ++p)
    for (size_t l = 0; l < levels.size(); ++l) {
      const bool sharp = levels[l].kind == TLevel::Sharp;
      if (pages[p].blank()) {
        (sharp ? blankSharp : blankBlurred) += 1;
        (sharp ? blankAlarms : blankNotGreen) += now[p][l].blur != bsGreen;
        continue;
      }
      // Ten levels are heavy, so ten written pages give 100 cases. Status 3 counts whichever check
      // caused it, while the red count looks at the blur alone.
      if (levels[l].heavy()) {
        const int size = pages[p].width == 6000;
        ++heavy;
        ++heavyBySize[size];
        unsuitable += now[p][l].status == 3;
        redBySize[size] += now[p][l].blur == bsRed;
      }
      // A change of blur or quality status against the former measure counts in either direction,
      // for the better as well as for the worse.
      if (sharp) {
        ++clean;
        alarms += !(now[p][l] == before[p][l]);
      }
    }
  // A whole of 0 does occur: with --pages 1 no written page has 12 megapixels, and that share
  // prints as 0.0.
  const auto percent = [](int part, int whole) { return whole ? 100.0 * part / whole : 0.0; };
  std::printf("\nheavily blurred written pages (defocus >= 4, shake >= 45) unsuitable: %d of %d = "
              "%.1f %% (target 100 %%)\n",
              unsuitable, heavy, percent(unsuitable, heavy));
  std::printf("  of them red for blur: 24 MP %d of %d = %.1f %%, 12 MP %d of %d = %.1f %%\n",
              redBySize[1], heavyBySize[1], percent(redBySize[1], heavyBySize[1]), redBySize[0],
              heavyBySize[0], percent(redBySize[0], heavyBySize[0]));
  std::printf("false alarms: unblurred written pages whose verdict differs from the former "
              "measure's %d of %d, unblurred blank pages not green %d of %d = %.1f %% (target 0 "
              "%%)\n",
              alarms, clean, blankAlarms, blankSharp,
              percent(alarms + blankAlarms, clean + blankSharp));
  std::printf("blurred blank pages not green: %d of %d\n", blankNotGreen, blankBlurred);

  // The blur step against the whole page work of batch processing, both in
  // processor time on the unblurred 24-megapixel pages.
  TImPro batch = engine;
  batch.DoResize = true;
  batch.MakeFingerprint = true;
  std::vector<double> shares;
  for (size_t p = 0; p < pages.size(); ++p) {
    // The first page is always 6000 wide, so at least one share is collected. The large blank page
    // is timed too.
    if (pages[p].width != 6000)
      continue;
    batch.textPosition = pages[p].textPosition;
    QElapsedTimer timer;
    std::vector<double> pageTimes;
    for (int run = 0; run < 3; ++run) {
      timer.start();
      batch.ProcessImage(sharpFiles[p], dir.filePath(QStringLiteral("out.jpg")), "0012345678",
                         TKeys::Defaults());
      pageTimes.push_back(timer.nsecsElapsed() / 1e9);
    }
    // Decoded once outside the timed loop, so that the blur time holds no decoding.
    const TRgbImage decoded = LoadImageFile(sharpFiles[p]);
    TProcessResult r;
    std::vector<double> blurTimes;
    // Ten calls per reading lengthen the interval being timed. Dividing nanoseconds by 1e10 gives
    // seconds per call: 30,000,000 ns become 0.003 s.
    for (int run = 0; run < 21; ++run) {
      timer.start();
      for (int i = 0; i < 10; ++i)
        MeasureBlur(decoded.view(), pages[p].textPosition, r);
      blurTimes.push_back(timer.nsecsElapsed() / 1e10);
    }
    // Both medians are in seconds for one page, so 0.003 over 0.5 gives a share of 0.006, or 0.6
    // %.
    shares.push_back(Median(blurTimes) / Median(pageTimes));
    std::printf("page %zu: processing %.3f s, blur step %.3f ms\n", p + 1, Median(pageTimes),
                1000 * Median(blurTimes));
  }
  std::printf("blur step's share of a page's processing time: %.3f %% (target at most 2 %%)\n",
              100 * Median(shares));
  return 0;
}
