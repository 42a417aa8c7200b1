#pragma once

#include <QString>

struct TPageRow;

// The one-line description of a page on display, for example
// "001230045N007 (2.1 MB)(6000x4000)".
QString PageRowDescription(const QString &imageFileName, const TPageRow &page);

// The coloured verdict line under the image.
struct TVerdictLine {
  QString text;
  int red = 0, green = 0, blue = 0; // background
};
TVerdictLine PageVerdictLine(const TPageRow &page);
