#pragma once

#include "imaging/PageBudget.h"
#include "imaging/RgbImage.h"

#include <QString>

#include <cstddef>

class TByteBuffer;

// Reads the whole file into buffer and returns its size; throws QuillonError
// naming the file when it cannot be read.
size_t ReadWholeFile(const QString &fileName, TByteBuffer &buffer);

// Decodes a JPEG, PNG, TIFF or BMP file as stored (never turned), for callers
// that look at every pixel, such as the colour re-check of a written page.
// Throws QuillonError naming the file and the reason.
TRgbImage LoadImageFile(const QString &fileName, size_t memoryBudget = kDefaultPageBudget);

// The message of a failed read: the file and the reason.
QString ImageReadError(const QString &fileName, const QString &reason);
