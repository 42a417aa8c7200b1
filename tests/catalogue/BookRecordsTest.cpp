/*
 * Checks how TdmNotary stores, finds, counts and deletes books, their pages and their missed rows,
 * using a fresh catalogue for each case. A book is identified by office code, number, type and
 * duplicate mark together, and many cases create a plain book and its "M" twin to prove that a
 * call touches only the one it names. Most checks go in through the public calls and read back
 * through others; raw SQL is used where the number of stored rows matters. The last cases cover
 * archive file names, a transaction held by the caller and a closed catalogue.
 */
#include "catalogue/ArchiveLayout.h"
#include "catalogue/SqlStatement.h"
#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "core/QuillonError.h"
#include "core/SolarUtl.h"
#include "imaging/ProcessResult.h"
#include "support/PageRecords.h"
#include "support/TestCatalogue.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const QString kCode = QStringLiteral("00123");
// A quote in the keys must be written and matched as it is.
const QString kBook = QStringLiteral("0'45");
const QString kType = QStringLiteral("N");

// The solar date without separators, the form in which the catalogue keeps import and export
// dates.
QString Today() {
  return SolarDateText(QDate::currentDate(), QString(), true);
}

// A page of the book without a duplicate mark; the fourth argument of PageRecord is the book's
// mark, the fifth the row's. The three fixed texts are what later checks look for as save_path,
// create_date and format_0.
TBookInfo Page(const QString &pageNumber, const QString &rowDuplicated, int32_t status) {
  TBookInfo bi = PageRecord(kBook, kType, pageNumber, {}, rowDuplicated);
  bi.status = status;
  bi.CameraModel.setText(QStringLiteral("Canon,EOS"));
  bi.create_date.setText(QStringLiteral("14030101"));
  bi.ext.setText(QStringLiteral("JPG"));
  return bi;
}

class BookRecordsTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(OpenTestCatalogue(dm, dir)); }

  // Returns the result instead of asserting it, because some cases expect a refusal.
  bool CreateBook(const QString &dup, const std::vector<int32_t> &missed = {}) {
    return dm.CreateBook({kCode, kBook, kType, dup}, QStringLiteral("14030215"), 3, 1, 3, false,
                         missed);
  }

  // Steps once and reads the first column, which suits count queries since they give exactly one
  // row.
  int Count(const char *sql) {
    SqlStatement q(dm.handle(), sql);
    q.step();
    return static_cast<int>(q.integer(0));
  }

  QTemporaryDir dir;
  TdmNotary dm{TKeys::Defaults()};
};
} // namespace

TEST_F(BookRecordsTest, CreateBookRefusesTheSameKeyAndKeepsMissedRowsInOrder) {
  // The missed rows are unsorted and hold 7 twice on purpose: the list must come back as given,
  // neither sorted nor reduced to distinct values.
  ASSERT_TRUE(dm.CreateBook({kCode, kBook, kType, QString()}, QStringLiteral("14030215"), 12, 0, 11,
                            true, {7, 3, 7}));
  EXPECT_TRUE(dm.BookExists({kCode, kBook, kType, QString()}));
  EXPECT_FALSE(dm.BookExists({kCode, kBook, kType, QStringLiteral("M")}));
  // The same digits without the quote are another book, so a key that lost its quote on the way
  // would be noticed.
  EXPECT_FALSE(dm.BookExists({kCode, QStringLiteral("045"), kType, QString()}));
  // The refused call carries a missed row of its own. Had it been written before the refusal, the
  // count below would be 4 instead of 3.
  EXPECT_FALSE(CreateBook(QString(), {1})) << "the book exists";
  EXPECT_EQ(Count("select count(*) from BOOKLET_MISSED_ROWS"), 3) << "a refusal writes nothing";

  ASSERT_TRUE(CreateBook(QStringLiteral("M")));
  EXPECT_TRUE(dm.BookExists({kCode, kBook, kType, QStringLiteral("M")}));

  const TTableRows book = dm.ReadBookTable(TBookTable::Booklet, {kCode, kBook, kType, QString()});
  ASSERT_EQ(book.rows.size(), 1);
  // The whole row in column order: the three numbers and the date are the arguments of CreateBook,
  // and its true flag is stored as the text DoubleSide.
  const QVariantList expected{kCode,      kBook,       kType,       QString(""),
                              12LL,       0LL,         11LL,        QStringLiteral("14030215"),
                              false,      QString(""), QString(""), QStringLiteral("DoubleSide"),
                              QString("")};
  EXPECT_EQ(book.rows[0], expected);
  EXPECT_FALSE(book.rows[0][3].isNull()) << "an empty duplicate mark is stored as empty text";

  const TTableRows missed =
      dm.ReadBookTable(TBookTable::MissedRows, {kCode, kBook, kType, QString()});
  ASSERT_EQ(missed.rows.size(), 3);
  EXPECT_EQ(missed.columns, QStringList({"notary_code", "book_type", "book_duplicated",
                                         "book_number", "page_number"}));
  EXPECT_EQ(missed.rows[0][4].toInt(), 7);
  EXPECT_EQ(missed.rows[1][4].toInt(), 3);
  EXPECT_EQ(missed.rows[2][4].toInt(), 7);
}

TEST_F(BookRecordsTest, PersianTextInTheKeysIsMatchedAsWritten) {
  // Persian digits and a quote: to a reader this is the same number as 0'45, but keys are compared
  // as text, so the two must not match.
  const QString book = QStringLiteral("۰'۴۵");
  ASSERT_TRUE(dm.CreateBook({kCode, book, kType, QString()}, "14030215", 1, 1, 1, false, {2}));
  EXPECT_TRUE(dm.BookExists({kCode, book, kType, QString()}));
  EXPECT_FALSE(dm.BookExists({kCode, QStringLiteral("0'45"), kType, QString()}));
  const TExportList list = dm.GetExportBookList(kCode, false);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].key.number, book);
  EXPECT_EQ(list[0].miss_count, 1);
  ASSERT_TRUE(dm.RemoveBook({kCode, book, kType, QString()}));
  // Removing the book also takes its missed row, found through the same Persian key.
  EXPECT_EQ(Count("select count(*) from BOOKLET_MISSED_ROWS"), 0);
}

TEST_F(BookRecordsTest, LoadBookOrdersByNumberThenType) {
  // Inserted out of order, with equal numbers differing in type and equal types differing in
  // number, so both sort keys are needed to reach the expected list.
  const struct {
    const char *number;
    const char *type;
    const char *dup;
  } books[] = {{"0100", "Z", ""}, {"0020", "N", "M"}, {"0100", "A", ""}, {"0020", "F", ""}};
  for (const auto &b : books)
    ASSERT_TRUE(dm.CreateBook({kCode, b.number, b.type, b.dup}, "14030215", 1, 1, 1, false, {}));
  // A book of another office, with the lowest number of all; it would head the list if the office
  // code were not filtered.
  ASSERT_TRUE(dm.CreateBook({"99999", "0001", "N", ""}, "14030215", 1, 1, 1, false, {}));

  const QVector<TBookRow> rows = dm.LoadBook(kCode);
  QStringList seen;
  for (const TBookRow &row : rows)
    seen << row.key.number + row.book_tp();
  EXPECT_EQ(seen, QStringList({"0020F", "0020NM", "0100A", "0100Z"}));
  EXPECT_EQ(rows[0].import_date, QStringLiteral("14030215"));
  EXPECT_FALSE(rows[0].exported);
}

TEST_F(BookRecordsTest, CreatePageStoresEveryColumn) {
  ASSERT_TRUE(CreateBook(QString()));
  // Page 007 is stored before 002, so the load below has to sort by page number rather than by
  // order of insertion.
  TBookInfo bi = Page(QStringLiteral("007"), QStringLiteral("M"), 2);
  bi.book_duplicated.setText(QString());
  bi.CameraModel.setText(QStringLiteral("دوربین 'X'"));
  bi.page_number_dup.setText(QStringLiteral("008"));
  // Above 4,294,967,295, so a size squeezed into 32 bits anywhere on the way would come back
  // changed.
  bi.size_0 = 5'000'000'000LL;
  bi.size_1 = 1'234'567;
  bi.color_depth = 2;
  bi.width = 6000;
  bi.height = 4000;
  bi.is_cropped = 1;
  // This and the other fractions are exact in binary (quarters, halves, eighths), which is why
  // they can be compared with plain equality.
  bi.dpi = 301.25;
  bi.l1 = 11.5, bi.l2 = 12, bi.l3 = 13, bi.l4 = 14, bi.l_avg = 12.625;
  // Pointers give the ten separately named fields an index. They receive 100.5 to 109.5, all
  // different, so two swapped columns would show.
  double *blur[] = {&bi.b1, &bi.b2, &bi.b3, &bi.b4, &bi.b5,
                    &bi.b6, &bi.b7, &bi.b8, &bi.b9, &bi.b10};
  for (int i = 0; i < 10; ++i)
    *blur[i] = 100.5 + i;
  bi.b_avg = 105;
  bi.import_date.setText(QStringLiteral("14030215"));
  bi.sizeIsOk = 1;
  bi.lightStatus = 1;
  bi.blurStatus = 2;
  ASSERT_TRUE(dm.CreatePage(kCode, bi));
  ASSERT_TRUE(dm.CreatePage(kCode, Page(QStringLiteral("002"), QString(), 1)));

  const QVector<TPageRow> pages = dm.LoadBookPages({kCode, kBook, kType, QString()});
  ASSERT_EQ(pages.size(), 2);
  EXPECT_EQ(pages[0].page_number, QStringLiteral("002"));
  const TPageRow &p = pages[1];
  // The first page stored has id 1 even though it is listed second.
  EXPECT_EQ(p.page_id, 1);
  EXPECT_EQ(p.notary_code, kCode);
  EXPECT_EQ(p.book_number, kBook);
  EXPECT_EQ(p.book_type, kType);
  EXPECT_EQ(p.page_number, QStringLiteral("007"));
  EXPECT_EQ(p.book_duplicated, QString());
  EXPECT_EQ(p.row_duplicated, QStringLiteral("M"));
  // Some values change name between the two records: CameraModel returns as save_path, and
  // page_number_dup as extra_f1 below.
  EXPECT_EQ(p.save_path, QStringLiteral("دوربین 'X'"));
  EXPECT_EQ(p.create_date, QStringLiteral("14030101"));
  EXPECT_EQ(p.format_0, QStringLiteral("JPG"));
  EXPECT_EQ(p.file_size_0, 5'000'000'000LL);
  EXPECT_EQ(p.color_depth, 2);
  EXPECT_EQ(p.Width, 6000);
  EXPECT_EQ(p.Height, 4000);
  EXPECT_TRUE(p.is_cropped);
  EXPECT_EQ(p.dpi_estimation, 301.25);
  EXPECT_EQ(p.L, (std::array<double, 4>{11.5, 12, 13, 14}));
  EXPECT_EQ(p.l_avg, 12.625);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(p.B[i], 100.5 + i);
  EXPECT_EQ(p.b_avg, 105);
  // Stored as handed in, not derived: a blur status of 2 would give quality 3 in UpdatePageInfo.
  EXPECT_EQ(p.quality_status, 2);
  EXPECT_EQ(p.file_size_1, 1'234'567);
  EXPECT_EQ(p.import_date, QStringLiteral("14030215"));
  EXPECT_TRUE(p.size_is_ok);
  EXPECT_EQ(p.light_status, 1);
  EXPECT_EQ(p.blur_status, 2);
  EXPECT_EQ(p.extra_f1, QStringLiteral("008"));
  EXPECT_TRUE(p.extra_f2.isEmpty());
  // The book's mark is part of the lookup, so its "M" twin has no pages although the row itself is
  // marked M.
  EXPECT_TRUE(dm.LoadBookPages({kCode, kBook, kType, QStringLiteral("M")}).isEmpty());
}

TEST_F(BookRecordsTest, UpdatePageInfoChangesOnlyTheRowWithTheSameDuplicateMark) {
  ASSERT_TRUE(CreateBook(QString()));
  // Two rows share number 005 and differ only in the row mark. The unmarked one is listed first
  // and must stay as created through all the updates.
  ASSERT_TRUE(dm.CreatePage(kCode, Page(QStringLiteral("005"), QString(), 1)));
  ASSERT_TRUE(dm.CreatePage(kCode, Page(QStringLiteral("005"), QStringLiteral("M"), 1)));

  // Each case moves one measurement away from the good one in the second line. Width must exceed
  // 5000; lightness 59.9 gives status 1 and 39 gives 2; blur 199 gives 1 and 99 gives 2. Quality
  // is 3 for a small width, a status of 2 or a greyscale image, 2 for a status of 1, and otherwise
  // 1.
  const struct {
    int32_t width;
    TColorDepth depth;
    double lightness;
    double blur;
    bool sizeOk;
    int light;
    int blurStatus;
    int quality;
  } cases[] = {
      {5000, cdColor, 70, 250, false, 0, 0, 3}, // exactly the minimum is too small here
      {5001, cdColor, 70, 250, true, 0, 0, 1},  {5001, cdColor, 59.9, 250, true, 1, 0, 2},
      {5001, cdColor, 70, 199, true, 0, 1, 2},  {5001, cdColor, 39, 250, true, 2, 0, 3},
      {5001, cdColor, 70, 99, true, 0, 2, 3},   {5001, cdGrayScale, 70, 250, true, 0, 0, 3},
  };
  // All cases update the same row, so each result must fully replace the one before: size_is_ok,
  // for instance, goes from false in the first case to true in the second.
  for (const auto &c : cases) {
    TProcessResult pr;
    pr.WID = c.width;
    pr.HEI = 3333;
    pr.ColorDepth = c.depth;
    pr.dpiEstimation = 288.5;
    pr.l_val = {1, 2, 3, 4};
    pr.b_val = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    pr.avgLightness = c.lightness;
    pr.avgBluriness = c.blur;
    pr.save_zise = 777;
    pr.cropDone = true;
    ASSERT_TRUE(dm.UpdatePageInfo(
        {{kCode, kBook, kType, QString()}, QStringLiteral("005"), QStringLiteral("M")}, pr));

    const QVector<TPageRow> pages = dm.LoadBookPages({kCode, kBook, kType, QString()});
    ASSERT_EQ(pages.size(), 2);
    const TPageRow &untouched = pages[0];
    const TPageRow &p = pages[1];
    ASSERT_EQ(p.row_duplicated, QStringLiteral("M"));
    EXPECT_EQ(untouched.Width, 0);
    EXPECT_EQ(untouched.quality_status, 1);
    EXPECT_EQ(p.size_is_ok, c.sizeOk) << c.width;
    EXPECT_EQ(p.light_status, c.light) << c.lightness;
    EXPECT_EQ(p.blur_status, c.blurStatus) << c.blur;
    EXPECT_EQ(p.quality_status, c.quality) << c.width << " " << c.lightness << " " << c.blur;
    EXPECT_EQ(p.color_depth, static_cast<int>(c.depth));
    EXPECT_EQ(p.Width, c.width);
    EXPECT_EQ(p.Height, 3333);
    EXPECT_TRUE(p.is_cropped);
    EXPECT_EQ(p.dpi_estimation, 288.5);
    EXPECT_EQ(p.L, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_EQ(p.l_avg, c.lightness);
    EXPECT_EQ(p.B[9], 100);
    EXPECT_EQ(p.b_avg, c.blur);
    EXPECT_EQ(p.file_size_1, 777);
    // The page was created without an import date; the update fills in the current day.
    EXPECT_EQ(p.import_date, Today());
    EXPECT_EQ(p.save_path, QStringLiteral("Canon,EOS")) << "the source columns stay";
    EXPECT_EQ(p.format_0, QStringLiteral("JPG"));
  }
}

TEST_F(BookRecordsTest, RemoveBookLeavesNoRowOfItAndSparesTheDuplicateBook) {
  // Each book leaves four rows: one for itself, two missed rows and one page.
  for (const QString &dup : {QString(), QStringLiteral("M")}) {
    ASSERT_TRUE(CreateBook(dup, {4, 9}));
    TBookInfo bi = Page(QStringLiteral("001"), QString(), 1);
    bi.book_duplicated.setText(dup);
    ASSERT_TRUE(dm.CreatePage(kCode, bi));
  }
  ASSERT_TRUE(dm.RemoveBook({kCode, kBook, kType, QString()}));
  EXPECT_FALSE(dm.BookExists({kCode, kBook, kType, QString()}));
  EXPECT_EQ(Count("select count(*) from BOOKLET where book_duplicated = ''"), 0);
  EXPECT_EQ(Count("select count(*) from BOOKLET_MISSED_ROWS where book_duplicated = ''"), 0);
  EXPECT_EQ(Count("select count(*) from BOOKLET_PAGE where book_duplicated = ''"), 0);
  // The totals complete the checks above: a row stored with a null mark would escape a comparison
  // with '' but is still counted here.
  EXPECT_EQ(Count("select count(*) from BOOKLET"), 1);
  EXPECT_EQ(Count("select count(*) from BOOKLET_MISSED_ROWS"), 2);
  EXPECT_EQ(Count("select count(*) from BOOKLET_PAGE"), 1);
}

TEST_F(BookRecordsTest, StatusAndExportListCounts) {
  ASSERT_TRUE(CreateBook(QString(), {2, 5}));
  // Seven pages under one number and mark are accepted. They get ids in this order, so id 1 is the
  // only page with status 1.
  for (const int32_t status : {1, 2, 2, 3, 3, 3, 0})
    ASSERT_TRUE(dm.CreatePage(kCode, Page(QStringLiteral("001"), QString(), status)));
  {
    // With that status emptied no good page is left. The page with status 0 is not counted either,
    // so 2 and 3 add up to five of the seven.
    SqlStatement q(dm.handle(), "update BOOKLET_PAGE set quality_status = null where page_id = 1");
    q.exec();
  }
  ASSERT_TRUE(CreateBook(QStringLiteral("M")));

  // Starting at -1 shows that a result of 0 was written by the call.
  int32_t good = -1, notbad = -1, bad = -1;
  dm.GetBookStatus({kCode, kBook, kType, QString()}, good, notbad, bad);
  EXPECT_EQ(good, 0) << "an empty status counts nowhere";
  EXPECT_EQ(notbad, 2);
  EXPECT_EQ(bad, 3);

  TExportList list = dm.GetExportBookList(kCode, false);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].key.code, kCode);
  EXPECT_EQ(list[0].key.number, kBook);
  EXPECT_EQ(list[0].key.duplicate, QString());
  // This is a count given to CreateBook, not the seven page rows stored.
  EXPECT_EQ(list[0].page_count, 3);
  EXPECT_EQ(list[0].miss_count, 2);
  EXPECT_EQ(list[0].good_count, 0);
  EXPECT_EQ(list[0].notbad_count, 2);
  EXPECT_EQ(list[0].bad_count, 3);
  EXPECT_EQ(list[1].key.duplicate, QStringLiteral("M"));
  // The twin has no missed rows or pages, yet it is still listed, with zero counts.
  EXPECT_EQ(list[1].miss_count, 0);
  EXPECT_EQ(list[1].good_count + list[1].notbad_count + list[1].bad_count, 0);

  // The folder out is never created: the call only records the export, and keeps just the file
  // name of the path, as checked below.
  ASSERT_TRUE(dm.UpdateExportedFlag({kCode, kBook, kType, QString()},
                                    dir.filePath(QStringLiteral("out/001230'45N.zip"))));
  // With false, exported books drop out of the list, leaving the twin until it is flagged too;
  // with true they are returned along with their counts.
  list = dm.GetExportBookList(kCode, false);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].key.duplicate, QStringLiteral("M"));
  const QVector<TBookRow> books = dm.LoadBook(kCode);
  ASSERT_EQ(books.size(), 2);
  EXPECT_TRUE(books[0].key.duplicate.isEmpty());
  EXPECT_TRUE(books[0].exported);
  EXPECT_EQ(books[0].export_file, QStringLiteral("001230'45N.zip"));
  EXPECT_EQ(books[0].export_date, Today());

  ASSERT_TRUE(dm.UpdateExportedFlag({kCode, kBook, kType, QStringLiteral("M")}, "x.zip"));
  EXPECT_TRUE(dm.GetExportBookList(kCode, false).isEmpty());
  list = dm.GetExportBookList(kCode, true);
  ASSERT_EQ(list.size(), 2);
  EXPECT_TRUE(list[0].exported && list[1].exported);
  EXPECT_EQ(list[0].bad_count, 3);
}

TEST_F(BookRecordsTest, ArchiveNames) {
  TPageRow page;
  EXPECT_TRUE(GetCurrentImageFileName(QStringLiteral("/archive"), page).isEmpty())
      << "no page chosen";
  page.notary_code = "00123";
  page.book_number = "0045";
  page.book_type = "N";
  page.page_number = "007";
  EXPECT_TRUE(GetCurrentImageFileName(QString(), page).isEmpty()) << "no office chosen";
  // The folder is number and type; the file name repeats code, number and type and adds the page
  // number.
  EXPECT_EQ(GetCurrentImageFileName("/archive/دفتر", page),
            "/archive/دفتر/00123/0045N/001230045N007.jpg");
  page.book_duplicated = "M";
  page.row_duplicated = "M";
  // A trailing slash on the office path is not doubled. Both marks are M, but the file name
  // carries just one, after the page number, while the folder ends in the book's.
  EXPECT_EQ(GetCurrentImageFileName("/archive/", page), "/archive/00123/0045NM/001230045N007M.jpg");
  EXPECT_EQ((TBookKey{"00123", "0045", "N", ""}.DocumentFileName()), "001230045N.bookinfo");
  // Five characters of code, four of number, one of type and one of mark.
  EXPECT_EQ((TBookKey{"00123", "0045", "N", "M"}.Stem().size()), 11);
}

TEST_F(BookRecordsTest, TransactionOfTheCallerUndoesTheWholeBook) {
  // CreateBook and CreatePage have to work inside a transaction that is already open and leave its
  // outcome to the caller, so the rollback empties all three tables.
  dm.Begin();
  ASSERT_TRUE(CreateBook(QString(), {3}));
  ASSERT_TRUE(dm.CreatePage(kCode, Page(QStringLiteral("001"), QString(), 1)));
  dm.Rollback();
  EXPECT_EQ(Count("select (select count(*) from BOOKLET) + (select count(*) from "
                  "BOOKLET_MISSED_ROWS) + (select count(*) from BOOKLET_PAGE)"),
            0);
  // The assertion inside the lambda leaves only the lambda when it fails; the check after it shows
  // that the work was committed.
  dm.InTransaction([&] { ASSERT_TRUE(CreateBook(QString())); });
  EXPECT_TRUE(dm.BookExists({kCode, kBook, kType, QString()}));
}

TEST_F(BookRecordsTest, ClosedCatalogueFailsChangesAndThrowsOnReads) {
  // On a closed catalogue the calls that return bool, BookExists included, answer false, while
  // those that return lists or counts throw, so an empty list cannot be mistaken for an office
  // without books.
  dm.CloseDatabase();
  EXPECT_FALSE(CreateBook(QString()));
  EXPECT_FALSE(dm.CreatePage(kCode, Page(QStringLiteral("001"), QString(), 1)));
  EXPECT_FALSE(dm.UpdatePageInfo({{kCode, kBook, kType, QString()}, "001", QString()}, {}));
  EXPECT_FALSE(dm.BookExists({kCode, kBook, kType, QString()}));
  EXPECT_FALSE(dm.RemoveBook({kCode, kBook, kType, QString()}));
  EXPECT_FALSE(dm.UpdateExportedFlag({kCode, kBook, kType, QString()}, "x.zip"));
  int32_t good, notbad, bad;
  EXPECT_THROW(dm.LoadBook(kCode), QuillonError);
  EXPECT_THROW(dm.LoadBookPages({kCode, kBook, kType, QString()}), QuillonError);
  EXPECT_THROW(dm.GetBookStatus({kCode, kBook, kType, QString()}, good, notbad, bad), QuillonError);
  EXPECT_THROW(dm.GetExportBookList(kCode, true), QuillonError);
}
