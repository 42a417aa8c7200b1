#pragma once

#include "packages/TPackageBuilder.h"

#include <QString>

class TdmNotary;

// The builder's check of a book's files against the catalogue's stored values:
// a changed, missing or unreadable page or document, and any unexpected file
// that would enter the package, keep the book from being packed.
TPackageBuilder::CheckFiles FixityFileCheck(TdmNotary &dm, const QString &officeFolder);

// Marks the book exported and records its package in the book's history, both in one
// transaction; when either cannot be written, the log is told why and the result is false.
bool MarkExportedAndTell(TdmNotary &dm, const TBookKey &book, const QString &packageFile,
                         const TRunFeedback &feedback);
