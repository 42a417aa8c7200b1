#pragma once

#include "catalogue/BookRows.h"
#include "core/BookKey.h"

#include <QString>

class TdmNotary;

struct TRemovalResult {
  bool ok = false;
  QString message; // what the operator is told, also on success
  // After the rows were deleted: the book's files that could not all be removed, moved
  // aside under a name no book uses; empty when nothing is left.
  QString leftover;
};

// Deleting a recorded book: its catalogue rows (book, missed rows, pages, stored values)
// and its archive folder go together. The folder is first moved aside under a name of its
// own, then the rows are deleted in one transaction, and only once that is committed is
// the moved folder removed. A failure before the commit leaves the rows and the folder as
// they were.
class TBookRemoval {
public:
  // officeFolder: the office's archive folder, holding code/<book folder>.
  TBookRemoval(TdmNotary &dm, QString officeFolder);

  // The question asked before a book is deleted: it names what goes, the book, its
  // number of images and, when it was exported, that its package was built.
  static QString Question(const TBookRow &book);

  TRemovalResult Remove(const TBookKey &book);

private:
  TdmNotary &m_dm;
  QString m_officeFolder;
};
