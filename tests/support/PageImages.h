#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <gtest/gtest.h>

// A landscape page as the archive's checks see one: paper with coloured strokes
// across its middle third, or the same in grey.
inline QImage StrokedPage(int width, int height, bool colour = true) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(QColor(240, 230, 210));
  QPainter painter(&image);
  for (int x = 100; x < width - 100; x += 40)
    painter.fillRect(x, height / 3, 20, height / 3, QColor(200, 30, 30));
  painter.end();
  return colour ? image : image.convertToFormat(QImage::Format_Grayscale8);
}

// Writes StrokedPage in the format the file name ends with.
inline ::testing::AssertionResult WriteStrokedPage(const QString &fileName, int width, int height,
                                                   bool colour = true) {
  if (!StrokedPage(width, height, colour).save(fileName))
    return ::testing::AssertionFailure() << "cannot write " << fileName.toStdString();
  return ::testing::AssertionSuccess();
}
