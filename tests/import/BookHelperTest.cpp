/*
 * Pins down the page-list functions of BookHelper: numbering, sorting, moving and counting page
 * records, plus the number read out of a file name. PagesNamed builds records from file names, the
 * function under test changes the list in place, and Names or Numbers turns the result back into
 * plain text that can be compared in one line. The case tables carry the less obvious rules, such
 * as which missed rows are skipped and which names yield no number. The tests work in memory and
 * share no state.
 */
#include "import/BookHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TPageList PagesNamed(const std::vector<QString> &names) {
  TPageList pages(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    pages[i].file_name.setText(names[i]);
    // The digit key is filled in as a scan leaves it in the record, so the digit sort gets the
    // same kind of input here. A name without a usable number gets -1.
    pages[i].file_name_digit = GetDigitPart(names[i]);
  }
  return pages;
}

std::vector<QString> Names(const TPageList &pages) {
  std::vector<QString> names;
  for (const TBookInfo &page : pages)
    names.push_back(page.file_name.text());
  return names;
}

// "001" for a single number, "001/002" for a double-sided image.
std::vector<std::string> Numbers(const TPageList &pages) {
  std::vector<std::string> numbers;
  for (const TBookInfo &page : pages) {
    std::string text = page.page_number.text().toStdString();
    // Both conditions count. In a double-sided list that starts from zero the first page has the
    // flag but no second number, and reads "000". A second number left on a single-sided page
    // would not show here, so the test that switches modes looks at page_number_dup itself.
    if (page.isDoubleSide && !page.page_number_dup.isEmpty())
      text += "/" + page.page_number_dup.text().toStdString();
    numbers.push_back(text);
  }
  return numbers;
}

} // namespace

TEST(RenumberPages, Cases) {
  struct Case {
    const char *name;
    int count;
    bool firstPageIsZero;
    bool doubleSided;
    TMissedRows missed;
    std::vector<int> repeated; // indexes marked "M"
    std::vector<std::string> expected;
  };
  // Numbers step over missed rows: with 2 and 3 missed, five pages from zero get 0, 1, 4, 5, 6. A
  // page marked "M" takes the previous number again, but not at index 0 and not when that number
  // is 0. In double-sided mode only the first number of a pair is looked up: missing 3 moves the
  // second pair to 004/005, while missing 2 still gives 001/002.
  const std::vector<Case> cases = {
      {"single from zero", 5, true, false, {}, {}, {"000", "001", "002", "003", "004"}},
      {"missed 2 and 3", 5, true, false, {2, 3}, {}, {"000", "001", "004", "005", "006"}},
      {"third repeated", 4, false, false, {}, {2}, {"001", "002", "002", "003"}},
      {"first repeated", 3, false, false, {}, {0}, {"001", "002", "003"}},
      {"second repeated from zero", 3, true, false, {}, {1}, {"000", "001", "002"}},
      {"row 0 never skipped", 2, true, false, {0}, {}, {"000", "001"}},
      {"missed in order typed, duplicated", 3, false, false, {3, 1, 3}, {}, {"002", "004", "005"}},
      {"double from zero", 4, true, true, {}, {}, {"000", "001/002", "003/004", "005/006"}},
      {"double from one", 3, false, true, {}, {}, {"001/002", "003/004", "005/006"}},
      {"double, missed 3", 2, false, true, {3}, {}, {"001/002", "004/005"}},
      {"double, missed 2 is not tested", 2, false, true, {2}, {}, {"001/002", "003/004"}},
      {"double ignores repeated", 2, false, true, {}, {1}, {"001/002", "003/004"}},
      {"empty list", 0, true, true, {1}, {}, {}},
  };
  for (const Case &c : cases) {
    TPageList pages(static_cast<size_t>(c.count));
    for (int index : c.repeated)
      pages[static_cast<size_t>(index)].row_duplicated.setText(QStringLiteral("M"));
    RenumberPages(pages, c.missed, c.firstPageIsZero, c.doubleSided);
    EXPECT_EQ(Numbers(pages), c.expected) << c.name;
    // The flag follows the mode even on page "000", which has no second number.
    for (const TBookInfo &page : pages)
      EXPECT_EQ(page.isDoubleSide, c.doubleSided ? 1 : 0) << c.name;
  }
}

// Only the last three digits are kept, so page 1002 reads "002", just like page 2. Beyond a
// thousand pages the number text no longer identifies a page.
TEST(RenumberPages, ThreeDigitsKeepTheLastDigits) {
  TPageList pages(1002);
  RenumberPages(pages, {}, false, false);
  EXPECT_EQ(pages[6].page_number.text(), QStringLiteral("007"));
  EXPECT_EQ(pages[1001].page_number.text(), QStringLiteral("002"));
}

TEST(RenumberPages, SingleSidedAfterDoubleSidedClearsSecondNumbers) {
  TPageList pages(3);
  RenumberPages(pages, {}, false, true);
  // The first pass has to leave real second numbers, here 003/004 on the second page, or the
  // clearing below would prove nothing.
  ASSERT_EQ(pages[1].page_number_dup.text(), QStringLiteral("004"));
  RenumberPages(pages, {}, false, false);
  EXPECT_EQ(Numbers(pages), (std::vector<std::string>{"001", "002", "003"}));
  for (const TBookInfo &page : pages) {
    EXPECT_TRUE(page.page_number_dup.isEmpty());
    EXPECT_EQ(page.isDoubleSide, 0);
  }
}

// Capitals come before small letters, and the Persian name comes last because its UTF-8 bytes lie
// above ASCII. Digits compare as characters, which puts IMG_10 before IMG_2.
TEST(SortPages, NameComparesBytes) {
  TPageList pages = PagesNamed({"a.jpg", "IMG_2.jpg", "صفحه.jpg", "IMG_10.jpg", "B.jpg"});
  SortPagesByName(pages);
  EXPECT_EQ(Names(pages),
            (std::vector<QString>{"B.jpg", "IMG_10.jpg", "IMG_2.jpg", "a.jpg", "صفحه.jpg"}));
}

// scan.jpg has the key -1 and so leads; the others follow by value as 1, 2, 10.
TEST(SortPages, DigitPartPutsNamesWithoutDigitsFirst) {
  TPageList pages = PagesNamed({"IMG_10.jpg", "scan.jpg", "IMG_2.jpg", "IMG_0001.jpg"});
  SortPagesByDigitPart(pages);
  EXPECT_EQ(Names(pages),
            (std::vector<QString>{"scan.jpg", "IMG_0001.jpg", "IMG_2.jpg", "IMG_10.jpg"}));
}

// A stable sort would keep a2 before b2 and fail the first case, though it would pass the second.
TEST(SortPages, OrderOfEqualKeysIsTheExchangeLoops) {
  // Keys 2, 2, 1: the exchange of 0 and 2 carries the first 2 past the second.
  TPageList pages = PagesNamed({"a2.jpg", "b2.jpg", "c1.jpg"});
  SortPagesByDigitPart(pages);
  EXPECT_EQ(Names(pages), (std::vector<QString>{"c1.jpg", "b2.jpg", "a2.jpg"}));

  // Keys 1, 1, 0, 0: here the two 1s come back to their first order after two exchanges.
  pages = PagesNamed({"a1.jpg", "b1.jpg", "c0.jpg", "d0.jpg"});
  SortPagesByDigitPart(pages);
  EXPECT_EQ(Names(pages), (std::vector<QString>{"c0.jpg", "d0.jpg", "a1.jpg", "b1.jpg"}));
}

// The times are compared as text. This gives time order because the fields run from year to second
// in fixed widths. 3.jpg has no time, and empty text sorts first.
TEST(SortPages, DateWithEmptyFirst) {
  TPageList pages = PagesNamed({"1.jpg", "2.jpg", "3.jpg", "4.jpg"});
  pages[0].originalDateTime.setText(QStringLiteral("2023:05:14 10:00:01"));
  pages[1].originalDateTime.setText(QStringLiteral("2023:05:14 09:59:59"));
  pages[3].originalDateTime.setText(QStringLiteral("2023:05:14 10:00:00"));
  SortPagesByDate(pages);
  EXPECT_EQ(Names(pages), (std::vector<QString>{"3.jpg", "2.jpg", "4.jpg", "1.jpg"}));
}

TEST(GetDigitPart, Examples) {
  // Digits before the first dot are joined across other characters, so p1-2a3 gives 123, while
  // a1.b2.jpg stops at 1. A name without a dot gives -1. The limit is on the value, not on the
  // number of digits: leading zeros do no harm, but 2147483648, one past the int32_t maximum,
  // gives -1.
  const std::pair<QString, int32_t> cases[] = {
      {"IMG_0012.JPG", 12},
      {"p1-2a3.tif", 123},
      {"a1.b2.jpg", 1},
      {"scan.jpg", -1},
      {"0012", -1},
      {"20230514123045.jpg", -1},
      {"2147483647.jpg", 2147483647},
      {"2147483648.jpg", -1},
      {"000000000000000042.jpg", 42},
      {QStringLiteral("صفحه ۱۲.jpg"), -1}, // Persian digits do not count
      {QStringLiteral("صفحه ۱2.jpg"), 2},
      {"", -1},
  };
  for (const auto &[name, expected] : cases)
    EXPECT_EQ(GetDigitPart(name), expected) << name.toStdString();
}

TEST(MovePage, ShiftsTheRecordsBetween) {
  TPageList pages = PagesNamed({"0", "1", "2", "3", "4"});
  // The record lands on the target index in either direction and those between shift by one.
  // SwapPages below exchanges two records and leaves the rest in place.
  MovePage(pages, 3, 1);
  EXPECT_EQ(Names(pages), (std::vector<QString>{"0", "3", "1", "2", "4"}));
  MovePage(pages, 0, 4);
  EXPECT_EQ(Names(pages), (std::vector<QString>{"3", "1", "2", "4", "0"}));
  SwapPages(pages, 0, 4);
  EXPECT_EQ(Names(pages), (std::vector<QString>{"0", "1", "2", "4", "3"}));
}

TEST(MovePageBy, StopsAtTheEnds) {
  TPageList pages = PagesNamed({"0", "1", "2", "3", "4"});
  // The result is the index where the record now stands. A step past either end is cut short: in a
  // list of five, 2 up by 5 lands on 0 and 3 down by 5 lands on 4.
  EXPECT_EQ(MovePageBy(pages, 2, 5, true), 0);
  EXPECT_EQ(Names(pages), (std::vector<QString>{"2", "0", "1", "3", "4"}));
  EXPECT_EQ(MovePageBy(pages, 3, 5, false), 4);
  EXPECT_EQ(Names(pages), (std::vector<QString>{"2", "0", "1", "4", "3"}));
  EXPECT_EQ(MovePageBy(pages, 1, 2, false), 3);
  EXPECT_EQ(Names(pages), (std::vector<QString>{"2", "1", "4", "0", "3"}));
  EXPECT_EQ(MovePageBy(pages, 3, 0, true), 3);
  EXPECT_EQ(Names(pages), (std::vector<QString>{"2", "1", "4", "0", "3"}));
}

TEST(PageListHelpers, EmptyListOperations) {
  TPageList pages;
  EXPECT_TRUE(AllPagesSizeAndColorOk(pages));
  // Starting from 9 shows that the function sets the totals itself and does not add to what the
  // caller passes in.
  int32_t good = 9, acceptable = 9, unsuitable = 9;
  CountPagesByQuality(pages, good, acceptable, unsuitable);
  EXPECT_EQ(good + acceptable + unsuitable, 0);
  SortPagesByName(pages);
  SortPagesByDate(pages);
  SortPagesByDigitPart(pages);
  EXPECT_EQ(MovePageBy(pages, 0, 3, false), 0);
  EXPECT_TRUE(pages.empty());
}

TEST(PageListHelpers, Counts) {
  TPageList pages(6);
  // Statuses 0 and 4 belong to none of the three totals, so these add up to 4 for 6 pages.
  const int32_t statuses[] = {1, 2, 3, 3, 0, 4};
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].status = statuses[i];
    pages[i].sizeIsOk = 1;
    pages[i].colorIsOk = 1;
  }
  int32_t good = 0, acceptable = 0, unsuitable = 0;
  CountPagesByQuality(pages, good, acceptable, unsuitable);
  EXPECT_EQ(good, 1);
  EXPECT_EQ(acceptable, 1);
  EXPECT_EQ(unsuitable, 2);
  EXPECT_TRUE(AllPagesSizeAndColorOk(pages));
  pages[5].colorIsOk = 0;
  EXPECT_FALSE(AllPagesSizeAndColorOk(pages));
}

TEST(IsMissedRow, LinearSearch) {
  // The list may be unsorted and hold repeats, so a lookup that relies on order would be wrong.
  EXPECT_TRUE(IsMissedRow({7, 3, 3}, 3));
  EXPECT_FALSE(IsMissedRow({7, 3, 3}, 4));
  EXPECT_FALSE(IsMissedRow({}, 0));
}
