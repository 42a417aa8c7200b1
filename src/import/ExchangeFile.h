#pragma once

#include "import/BookHelper.h"

#include <QString>

#include <cstdint>
#include <vector>

// Exchange files of batch processing: range k of the page list goes to the image
// processor as "kk.bin" and comes back as "kk.res", both a little-endian Int32 count
// followed by that many `TBookInfo` records. Pages the image processor could not
// process are listed in "kk.err" beside the ".res".

// A batch names its files with a token of its own run, "kk-<token>.bin", so that it
// never takes a file an earlier run of the same book left or still writes.
QString RangeFileName(const QString &folder, int rangeNumber, const QString &suffix,
                      const QString &runToken = QString());

// The most records one exchange file holds (a book has at most a few thousand pages),
// and the largest failure list read: a file beyond them is no exchange file.
constexpr size_t kMaxExchangeRecords = 65536;
constexpr qint64 kMaxFailureListSize = 16LL * 1024 * 1024;

// Writes under a temporary name and renames, so that a reader never sees half a file.
// Throws QuillonError.
void WriteExchangeFile(const QString &fileName, const TBookInfo *records, size_t count);
// Throws QuillonError when the file cannot be read, is not a regular file, is larger than
// kMaxExchangeRecords records or its size does not match its count.
TPageList ReadExchangeFile(const QString &fileName);

struct TPageFailure {
  int32_t position = -1; // index of the record in its range; -1: the whole range
  QString fileName;
  QString reason;
};
using TPageFailureList = std::vector<TPageFailure>;

// One UTF-8 line per failure: position, file name and reason separated by tabs.
void WriteFailureList(const QString &fileName, const TPageFailureList &failures);
// A missing file gives an empty list; one that cannot be read (not a regular file, or
// too large) gives one failure of the whole range saying why.
TPageFailureList ReadFailureList(const QString &fileName);
