/*
 * Helpers for the benches: repeated timings are taken in wall time and reduced to one figure, and
 * test pages are encoded in memory.
 */
#include "BenchSupport.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <algorithm>

double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  // Four values give index 2, the third smallest.
  return values[values.size() / 2];
}

double Time(const std::function<void()> &fn) {
  QElapsedTimer timer;
  timer.start();
  fn();
  return double(timer.nsecsElapsed()) / 1e6;
}

QByteArray JpegBytes(const QImage &image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", quality);
  return bytes;
}
