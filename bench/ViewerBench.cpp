// Time to show an archived page fitted to the main window's view, against a
// full decode of the same file. Prints the medians and their ratio.
#include "ui/TImageView.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// A page photograph as archived: paper with a gradient, rows of strokes, noise.
QImage MakePage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // The seed is fixed, so each run of the program draws the same noise and strokes and the timings
  // of separate runs stay comparable.
  QRandomGenerator rng(20261214);
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // At 6000x4000 the base runs from 201 at the bottom left to 239 at the top right. With noise
      // of -6 to 5 the channels stay between 170 and 244, so the clamps matter only if these
      // constants change.
      const int base = 215 + 25 * x / width - 15 * y / height;
      const int n = static_cast<int>(rng.bounded(12)) - 6;
      row[x] = qRgb(std::clamp(base + n, 0, 255), std::clamp(base - 8 + n, 0, 255),
                    std::clamp(base - 25 + n, 0, 255));
    }
  }
  QPainter p(&image);
  p.setPen(QPen(QColor(30, 30, 60), 6));
  for (int y = 200; y < height - 200; y += 90)
    for (int x = 200; x < width - 300; x += 260)
      p.drawLine(x, y, x + 180 + static_cast<int>(rng.bounded(60)),
                 y + static_cast<int>(rng.bounded(20)));
  return image;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // Takes the upper middle value of a non-empty list: with 9 runs, index 4, the fifth smallest.
  // The vector is a copy, so sorting leaves the caller's order alone.
  return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv) {
  // Must come before the application object, which picks its platform plugin while being
  // constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("page.jpg"));
  if (!MakePage(6000, 4000).save(file, "JPG", 40)) {
    std::fprintf(stderr, "cannot write the test page\n");
    return 1;
  }
  const QSize view(1600, 1000);
  const int runs = 9;
  std::vector<double> fitted, full;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    QImage shown = DecodeForDisplay(file, view);
    // The page is 3:2, so fitting it into 1600x1000 gives 1500x1000. This final resize is part of
    // the time measured.
    shown = shown.scaled(QSize(6000, 4000).scaled(view, Qt::KeepAspectRatio), Qt::KeepAspectRatio,
                         Qt::SmoothTransformation);
    fitted.push_back(t.nsecsElapsed() / 1e6);
    t.restart();
    const QImage whole = DecodeForDisplay(file, QSize());
    full.push_back(t.nsecsElapsed() / 1e6);
    // Checked after both times are taken, so it costs them nothing. A null image stays null
    // through scaling, and a full decode of another size would make the ratio meaningless.
    if (shown.isNull() || whole.size() != QSize(6000, 4000))
      return 1;
  }
  const double f = Median(fitted), w = Median(full);
  std::printf("page 6000x4000 JPEG q40, view 1600x1000, %d runs\n", runs);
  std::printf("shown fitted (scaled decode + fit): median %.1f ms\n", f);
  std::printf("full decode:                        median %.1f ms\n", w);
  std::printf("ratio fitted / full: %.3f (target at most 0.35)\n", f / w);
  return 0;
}
