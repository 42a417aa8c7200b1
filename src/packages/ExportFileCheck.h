#pragma once

#include "packages/TPackageBuilder.h"

#include <QString>

class TdmNotary;

// The builder's check of a book's files against the catalogue's stored values:
// a changed, missing or unreadable page or document, and any unexpected file
// that would enter the package, keep the book from being packed.
TPackageBuilder::CheckFiles FixityFileCheck(TdmNotary &dm, const QString &officeFolder);
