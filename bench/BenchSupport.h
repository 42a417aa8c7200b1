#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>
#include <vector>

// The middle of the figures (the upper middle of an even count): one slow
// run of a shared machine does not move it.
double Median(std::vector<double> values);
// Wall time of fn in milliseconds.
double Time(const std::function<void()> &fn);
// The image as a JPEG file's bytes at that quality.
QByteArray JpegBytes(const QImage &image, int quality);
