/*
 * Turns the export book list into texts for a table, with the titles supplied separately. Titles
 * and cells are matched by position alone, so a column added, removed or moved in one function
 * must change in the other too.
 */
#include "catalogue/DashboardRows.h"

QStringList DashboardTitles() {
  return {QStringLiteral("#"),
          QStringLiteral("شماره جلد دفتر"),
          QStringLiteral("نوع"),
          QStringLiteral("تعداد تصاویر"),
          QStringLiteral("تعداد جا افتاده"),
          QStringLiteral("تعداد تصاویر مناسب"),
          QStringLiteral("تعداد تصاویر قابل قبول"),
          QStringLiteral("تعداد تصاویر نامناسب"),
          QStringLiteral("ساخت فایل ارسال")};
}

QVector<QStringList> DashboardRows(const TExportList &books) {
  QVector<QStringList> rows;
  // Raised before use, so the first book is number 1; an empty list gives no rows.
  int number = 0;
  for (const TExportBookList &b : books)
    rows.append({QString::number(++number), b.key.number, b.key.type, QString::number(b.page_count),
                 QString::number(b.miss_count), QString::number(b.good_count),
                 QString::number(b.notbad_count), QString::number(b.bad_count),
                 b.exported ? QStringLiteral("1") : QStringLiteral("0")});
  return rows;
}
