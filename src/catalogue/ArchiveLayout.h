#pragma once

#include <QString>

struct TPageRow;

// The archived JPEG of a page row; empty while no office or no page is chosen.
// The names of the archive come from the book key (core/BookKey.h).
QString GetCurrentImageFileName(const QString &officeFolder, const TPageRow &page);
