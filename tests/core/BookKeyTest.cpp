#include "core/BookKey.h"
#include "core/BookInfo.h"

#include <gtest/gtest.h>

// Every name of the archive and of the packages, for an ordinary and a repeated-number book.
TEST(BookKey, NamesOfTheArchiveAndThePackages) {
  const TBookKey plain{"00123", "0045", "N", ""};
  const TBookKey repeated{"00123", "0045", "N", "M"};

  EXPECT_EQ(plain.Stem(), "001230045N");
  EXPECT_EQ(repeated.Stem(), "001230045NM");
  EXPECT_EQ(repeated.DocumentFileName(), "001230045NM.bookinfo");
  EXPECT_EQ(plain.FolderName(), "0045N");
  EXPECT_EQ(repeated.FolderPath("/archive/"), "/archive/00123/0045NM");
  EXPECT_EQ(repeated.TempFolderPath("/archive"), "/archive/00123/0045NM_temp");
  // The book's mark stays out of page file names; the row's goes in.
  EXPECT_EQ(repeated.PageFileName("007", ""), "001230045N007.jpg");
  EXPECT_EQ(repeated.PageFileName("007", "M"), "001230045N007M.jpg");
  EXPECT_EQ(plain.PageStem("007", "M"), "001230045N007M");
  EXPECT_EQ((TPageKey{repeated, "007", "M"}.FileName()), "001230045N007M.jpg");
}

TEST(BookKey, StemTakenApartGivesTheKeyBack) {
  for (const TBookKey &key :
       {TBookKey{"00123", "0045", "N", ""}, TBookKey{"99999", "0001", "E", "M"}})
    EXPECT_EQ(TBookKey::OfStem(key.Stem()), key) << key.Stem().toStdString();
}

TEST(BookKey, OfAPageRecord) {
  TBookInfo page;
  page.book_number.setText("0012");
  page.book_type.setText("Z");
  page.book_duplicated.setText("M");
  EXPECT_EQ(BookKeyOf("12345", page), (TBookKey{"12345", "0012", "Z", "M"}));
}
