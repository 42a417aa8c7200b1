#pragma once

#include "core/OsUtils.h"

#include <QString>

struct TBookInfo;
struct TKeys;

// The image processor stamps every page with the row it has while it works on it;
// the review may then delete, add or move rows. Before a book is recorded each page
// is given the text of the row it is recorded under, so that the text a delivered
// page carries always names its own row. The day in the text stays the day the page
// was processed, and a replacement's form (with the book's mark) stays that form.
struct TPageStamp {
  bool rewritten = false; // the page's text named another row, office or book
  qint64 size = 0;        // the page's size afterwards
};

// Makes processedPage carry the identification text of its record's row, after
// officePrefix, rewriting only its EXIF segment and only when the text it carries
// differs. The new bytes reach the disk under a part name, synced, and replace the
// page in one step. False, with the operator's reason (Persian, the technical cause
// after it) in *error, when the page cannot be read or written.
[[nodiscard]] bool StampPageForRow(const QString &processedPage, const QString &officePrefix,
                                   const TBookInfo &record, const TKeys &keys,
                                   const OsUtils::TDurableSteps &steps, TPageStamp *stamp,
                                   QString *error);
