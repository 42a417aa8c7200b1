#pragma once

#include "core/BookInfo.h"

#include <QString>

#include <cstdint>
#include <vector>

// The records of a book being imported, in page order (an import session's `PageList`).
using TPageList = std::vector<TBookInfo>;
// `TMissedRows`: row numbers without an image, in the order typed, duplicates allowed.
using TMissedRows = std::vector<int32_t>;

// The source image of a page record, named by the bytes of its file name, which need
// not be UTF-8: the file is opened through OsUtils, never shown under this text.
QString SourceFileOf(const TBookInfo &page);

bool AllPagesSizeAndColorOk(const TPageList &pages);
void CountPagesByQuality(const TPageList &pages, int32_t &good, int32_t &acceptable,
                         int32_t &unsuitable);

// None of the sorts or moves renumbers: callers call `RenumberPages` afterwards.
void SortPagesByDate(TPageList &pages);
void SortPagesByName(TPageList &pages);
void SortPagesByDigitPart(TPageList &pages);

bool IsMissedRow(const TMissedRows &missedRows, int32_t row);
void RenumberPages(TPageList &pages, const TMissedRows &missedRows, bool firstPageIsZero,
                   bool doubleSided);

// Indexes must lie inside the list.
void SwapPages(TPageList &pages, int32_t a, int32_t b);
void MovePage(TPageList &pages, int32_t from, int32_t to);
// Returns the record's new index; a count of 0 leaves the list as it is.
int32_t MovePageBy(TPageList &pages, int32_t index, int32_t count, bool up);

// The ASCII digits before the first full stop of name, joined; -1 when there are none,
// when the name has no full stop or when the number does not fit 32 bits.
int32_t GetDigitPart(const QString &name);
