#pragma once

#include "import/BookHelper.h"

#include <QString>
#include <QStringList>

// An import that ends without recording leaves nothing of its own behind: from the book's
// temporary folder it removes the processed pages of pages (named as their records), the
// looks kept beside them, the batch's exchange files and the temporary names any of these
// were being written under, then the folder itself once it is empty. A file it does not
// recognise as its own stays, and so does the folder holding it; such names come back in
// *kept. True when the folder is gone (or was never made).
bool RemoveImportLeftovers(const QString &tempFolder, const TPageList &pages,
                           QStringList *kept = nullptr);
