/*
 * Turns what an import has reached into its JSON answer. The office, book, ok, message, processed
 * and recorded fields are always written; page results and the archive folder appear only once
 * their stage was reached, so a reader must test processed and recorded before using them.
 */
#include "ImportJson.h"

#include "import/BookHelper.h"
#include "import/TBookImport.h"

#include <QJsonArray>

namespace {
QJsonObject PageJson(const TBookInfo &page) {
  QJsonObject object;
  object[QStringLiteral("row")] = PageRowLabel(page);
  object[QStringLiteral("file")] = page.file_name.text();
  object[QStringLiteral("status")] = page.status;
  object[QStringLiteral("caption")] = PageStatusCaption(page).trimmed();
  object[QStringLiteral("width")] = page.width;
  object[QStringLiteral("height")] = page.height;
  object[QStringLiteral("blocking")] = QJsonArray::fromStringList(PageBlockingReasons(page));
  return object;
}
} // namespace

QJsonObject TImportReport::ToJson(int exitCode) const {
  QJsonObject object;
  object[QStringLiteral("office")] = office;
  object[QStringLiteral("book_number")] = book_number;
  object[QStringLiteral("book_type")] = book_type;
  object[QStringLiteral("book_duplicated")] = book_duplicated;
  // ok follows the exit code alone: an import that ends with 0 is ok even if recorded is false.
  object[QStringLiteral("ok")] = exitCode == 0;
  object[QStringLiteral("message")] = message;
  object[QStringLiteral("processed")] = processed;
  if (processed) {
    QJsonArray rows;
    for (const TBookInfo &page : pages)
      rows.append(PageJson(page));
    object[QStringLiteral("pages")] = rows;
    object[QStringLiteral("repeats")] = repeats;
    // CountPagesByQuality fills these three through references, from the same pages that are
    // listed above.
    int32_t good = 0, notBad = 0, bad = 0;
    CountPagesByQuality(pages, good, notBad, bad);
    object[QStringLiteral("good_count")] = good;
    object[QStringLiteral("notbad_count")] = notBad;
    object[QStringLiteral("bad_count")] = bad;
  }
  object[QStringLiteral("recorded")] = recorded;
  if (recorded)
    object[QStringLiteral("archive_folder")] = archive_folder;
  return object;
}
