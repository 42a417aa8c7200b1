#pragma once

#include "imaging/CodecError.h"
#include "imaging/PageBudget.h"
#include "imaging/RgbImage.h"

#include <QString>

#include <cstddef>
#include <cstdint>

class TByteBuffer;

// Reads the whole file into buffer and returns its size; throws QuillonError
// naming the file when it cannot be read, and before reading anything when it is
// not a regular file or is larger than maxSize (the page memory budget, which
// the file's bytes count against: a larger one is never a page to process).
size_t ReadWholeFile(const QString &fileName, TByteBuffer &buffer, size_t maxSize = SIZE_MAX);

// Decodes a JPEG, PNG, TIFF or BMP file as stored (never turned), for callers
// that look at every pixel, such as the colour re-check of a written page.
// Throws QuillonError naming the file and the reason.
TRgbImage LoadImageFile(const QString &fileName, size_t memoryBudget = kDefaultPageBudget);

// The operator's message for an image that cannot be taken: a Persian
// sentence naming the file and what is wrong, then the technical reason, in
// the library's words, in parentheses.
QString ImageReadError(const QString &fileName, TImageFault fault, const QString &reason);
QString ImageReadError(const QString &fileName, const TCodecError &error);
