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

QString DashboardTotals(const TExportList &books) {
  int pages = 0, missed = 0, good = 0, notbad = 0, bad = 0, exported = 0;
  for (const TExportBookList &b : books) {
    pages += b.page_count;
    missed += b.miss_count;
    good += b.good_count;
    notbad += b.notbad_count;
    bad += b.bad_count;
    exported += b.exported ? 1 : 0;
  }
  const QString gap = QStringLiteral("   ");
  return QStringLiteral("جمع: ") + QString::number(books.size()) + QStringLiteral(" دفتر") + gap +
         QStringLiteral("تصاویر: ") + QString::number(pages) + gap + QStringLiteral("جا افتاده: ") +
         QString::number(missed) + gap + QStringLiteral("مناسب: ") + QString::number(good) + gap +
         QStringLiteral("قابل قبول: ") + QString::number(notbad) + gap +
         QStringLiteral("نامناسب: ") + QString::number(bad) + gap +
         QStringLiteral("فایل ارسال ساخته شده: ") + QString::number(exported) +
         QStringLiteral(" دفتر");
}
