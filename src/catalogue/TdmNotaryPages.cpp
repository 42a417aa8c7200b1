/*
 * Writes, updates and reads the rows of BOOKLET_PAGE, which hold the measurements and verdicts of
 * each page image. CreatePage stores what the import found, UpdatePageInfo overwrites the measured
 * part for a replacement image, and LoadBookPages and GetBookStatus read the rows back. Values are
 * matched to columns purely by position, so a column added to or moved in one statement means
 * renumbering the binds or reads that belong to it. The lightness and blur values go through loops
 * with a running index, and the fixed numbers after them rely on those loops ending at the right
 * place.
 */
#include "catalogue/BookKeySql.h"
#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "core/SolarUtl.h"
#include "imaging/ProcessResult.h"
#include "imaging/QualityRules.h"

#include <QDate>

// Adds one row with a single insert and opens no transaction, so a caller recording many pages as
// a unit has to wrap the calls itself. No check for an existing page is made here. The verdicts in
// bi are stored as they come, whereas UpdatePageInfo derives them.
bool TdmNotary::CreatePage(const QString &code, const TBookInfo &bi, QString *error) {
  try {
    // page_id and extra_f2 are not listed, so they take whatever the table gives a new row.
    SqlStatement q(m_db,
                   "insert into BOOKLET_PAGE (notary_code, book_number, book_type, page_number, "
                   "book_duplicated, row_duplicated, save_path, create_date, format_0, "
                   "file_size_0, color_depth, Width, Height, is_cropped, dpi_estimation, "
                   "L1, L2, L3, L4, l_avg, B1, B2, B3, B4, B5, B6, B7, B8, B9, B10, b_avg, "
                   "quality_status, file_size_1, import_date, size_is_ok, light_status, "
                   "blur_status, extra_f1) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, code)
        .bind(2, bi.book_number.text())
        .bind(3, bi.book_type.text())
        .bind(4, bi.page_number.text())
        .bind(5, bi.book_duplicated.text())
        .bind(6, bi.row_duplicated.text())
        .bind(7, bi.CameraModel.text())
        .bind(8, bi.create_date.text())
        .bind(9, bi.ext.text())
        .bind(10, bi.size_0)
        .bind(11, bi.color_depth)
        .bind(12, bi.width)
        .bind(13, bi.height)
        .bind(14, bi.is_cropped != 0)
        .bind(15, bi.dpi);
    // The order must follow L1 to L4 and l_avg in the insert. These five values take parameters 16
    // to 20.
    const double lightness[] = {bi.l1, bi.l2, bi.l3, bi.l4, bi.l_avg};
    int index = 16;
    for (const double value : lightness)
      q.bind(index++, value);
    // Ten blur values and their average take parameters 21 to 31, which is why the fixed numbering
    // resumes at 32.
    const double blur[] = {bi.b1, bi.b2, bi.b3, bi.b4,  bi.b5,   bi.b6,
                           bi.b7, bi.b8, bi.b9, bi.b10, bi.b_avg};
    for (const double value : blur)
      q.bind(index++, value);
    q.bind(32, bi.status)
        .bind(33, bi.size_1)
        .bind(34, bi.import_date.text())
        .bind(35, bi.sizeIsOk != 0)
        .bind(36, static_cast<int>(bi.lightStatus))
        .bind(37, static_cast<int>(bi.blurStatus))
        .bind(38, bi.page_number_dup.text());
    q.exec();
    return true;
  } catch (const std::exception &e) {
    return Failed(e, error);
  }
}

// Columns outside the set list, such as create_date, format_0, file_size_0 and extra_f1, keep what
// the import stored. True means that the statement ran; whether a row matched is not looked at.
bool TdmNotary::UpdatePageInfo(const TPageKey &page, const TProcessResult &pr, QString *error) {
  try {
    // The catalogue asks more of a replacement than the import does: a page
    // exactly MinPageWidth wide is too small here.
    const TPageChecks checks = PageChecks(pr, TSizeRule::AboveMinWidth);
    // The book condition already opens the where clause, so the page number and row duplicate mark
    // are joined to it with "and". They narrow the update from the whole book to one row.
    SqlStatement q(m_db, "update BOOKLET_PAGE set color_depth = ?, Width = ?, Height = ?, "
                         "is_cropped = ?, dpi_estimation = ?, L1 = ?, L2 = ?, L3 = ?, L4 = ?, "
                         "l_avg = ?, B1 = ?, B2 = ?, B3 = ?, B4 = ?, B5 = ?, B6 = ?, B7 = ?, "
                         "B8 = ?, B9 = ?, B10 = ?, b_avg = ?, quality_status = ?, "
                         "file_size_1 = ?, import_date = ?, size_is_ok = ?, light_status = ?, "
                         "blur_status = ?" QUILLON_BOOK_WHERE
                         " and page_number = ? and row_duplicated = ?");
    q.bind(1, static_cast<int>(pr.ColorDepth))
        .bind(2, pr.WID)
        .bind(3, pr.HEI)
        .bind(4, pr.cropDone)
        .bind(5, pr.dpiEstimation);
    // The four l_val values take 6 to 9 and the average 10, then the ten b_val values take 11 to
    // 20 and their average 21. The fixed 22 below holds only while the arrays keep these lengths.
    int index = 6;
    for (const double value : pr.l_val)
      q.bind(index++, value);
    q.bind(index++, pr.avgLightness);
    for (const double value : pr.b_val)
      q.bind(index++, value);
    q.bind(index++, pr.avgBluriness);
    // The status and the three single verdicts come from the same PageChecks result, so the stored
    // row agrees with itself.
    q.bind(22, checks.status)
        .bind(23, pr.save_zise)
        .bind(24, SolarDateText(QDate::currentDate(), QString(), true))
        .bind(25, checks.sizeIsOk)
        .bind(26, static_cast<int>(checks.lightStatus))
        .bind(27, static_cast<int>(checks.blurStatus));
    // The four key parts fill 28 to 31, which leaves 32 and 33 for the two page conditions.
    BindBookKey(q, 28, page.book);
    q.bind(32, page.row).bind(33, page.rowDuplicate);
    q.exec();
    return true;
  } catch (const std::exception &e) {
    return Failed(e, error);
  }
}

// Returns an empty list for a book without pages; an error while reading is thrown and no partial
// list comes back. page_id settles the order among rows that share a page number, such as
// duplicates.
QVector<TPageRow> TdmNotary::LoadBookPages(const TBookKey &book) {
  SqlStatement q(m_db, "select page_id, notary_code, book_number, book_type, page_number, "
                       "book_duplicated, row_duplicated, save_path, create_date, format_0, "
                       "file_size_0, color_depth, Width, Height, is_cropped, dpi_estimation, "
                       "L1, L2, L3, L4, l_avg, B1, B2, B3, B4, B5, B6, B7, B8, B9, B10, b_avg, "
                       "quality_status, file_size_1, import_date, size_is_ok, light_status, "
                       "blur_status, extra_f1, extra_f2 from BOOKLET_PAGE" QUILLON_BOOK_WHERE
                       " order by page_number, page_id");
  BindBookKey(q, 1, book);
  QVector<TPageRow> rows;
  while (q.step()) {
    TPageRow row;
    // Columns are numbered from 0 here, while parameters are numbered from 1. With page_id in
    // front, column n of this select is parameter n of the insert in CreatePage: quality_status is
    // 32 in both.
    row.page_id = q.integer(0);
    row.notary_code = q.text(1);
    row.book_number = q.text(2);
    row.book_type = q.text(3);
    row.page_number = q.text(4);
    row.book_duplicated = q.text(5);
    row.row_duplicated = q.text(6);
    row.save_path = q.text(7);
    row.create_date = q.text(8);
    row.format_0 = q.text(9);
    row.file_size_0 = q.integer(10);
    row.color_depth = static_cast<int32_t>(q.integer(11));
    row.Width = static_cast<int32_t>(q.integer(12));
    row.Height = static_cast<int32_t>(q.integer(13));
    row.is_cropped = q.integer(14) != 0;
    row.dpi_estimation = q.real(15);
    // Runs through columns 16 to 19 for L, 20 for l_avg, 21 to 30 for B and 31 for b_avg, so the
    // fixed reads go on at 32.
    int column = 16;
    for (double &value : row.L)
      value = q.real(column++);
    row.l_avg = q.real(column++);
    for (double &value : row.B)
      value = q.real(column++);
    row.b_avg = q.real(column++);
    row.quality_status = static_cast<int32_t>(q.integer(32));
    row.file_size_1 = q.integer(33);
    row.import_date = q.text(34);
    row.size_is_ok = q.integer(35) != 0;
    row.light_status = static_cast<int32_t>(q.integer(36));
    row.blur_status = static_cast<int32_t>(q.integer(37));
    row.extra_f1 = q.text(38);
    row.extra_f2 = q.text(39);
    rows.append(row);
  }
  return rows;
}

void TdmNotary::GetBookStatus(const TBookKey &book, int32_t &good, int32_t &notbad, int32_t &bad) {
  // Cleared before the query, so a book without pages gives three zeros and earlier contents of
  // the caller's variables are not added to. Statuses 1, 1, 2 and 0 give good 2, notbad 1 and bad
  // 0.
  good = notbad = bad = 0;
  SqlStatement q(m_db, "select quality_status from BOOKLET_PAGE" QUILLON_BOOK_WHERE);
  BindBookKey(q, 1, book);
  while (q.step()) {
    switch (q.integer(0)) {
    case 1: ++good; break;
    case 2: ++notbad; break;
    case 3: ++bad; break;
    default: break;
    }
  }
}
