/*
 * Checks the identification text of a page, a run of fixed-width parts: a ten-digit ID, office,
 * book number, type, an optional book mark, page number and date. OfBatch leaves the mark out and
 * gives 31 characters, while OfReplacement includes it and gives 32 for a marked book. Parse has
 * to tell the two forms apart by itself and return the same parts.
 */
#include "core/IdentificationText.h"
#include "core/BookInfo.h"
#include "core/BookKey.h"

#include <QDate>
#include <gtest/gtest.h>

TEST(IdentificationText, BatchFormLeavesTheBookMarkOut) {
  TBookInfo record;
  record.book_number.setText("0012");
  record.book_type.setText("N");
  record.book_duplicated.setText("M"); // not part of the text
  record.page_number.setText("007");
  record.import_date.setText("14021225");
  // The parts are 0012345678, 12345, 0012, N, 007 and 14021225.
  EXPECT_EQ(TIdentificationText::OfBatch("001234567812345", record).Bytes(),
            QByteArray("0012345678123450012N00714021225"));
}

TEST(IdentificationText, ReplacementFormCarriesTheBookMarkAndTheDay) {
  const TPageKey page{{"00123", "0045", "N", "M"}, "007", "M"};
  const QString prefix = TIdentificationText::OfficePrefix(QStringLiteral(" 12345679 "), "00123");
  EXPECT_EQ(prefix, "0012345679"
                    "00123")
      << "the ID is padded to ten digits";
  // 21 March 2022 is the first day of 1401 in the Solar Hijri calendar, hence 14010101. The single
  // M is the book's mark; the row's M is not written.
  EXPECT_EQ(TIdentificationText::OfReplacement(prefix, page, QDate(2022, 3, 21)).Bytes(),
            QByteArray("0012345679001230045NM00714010101"));
}

// Whatever the composition writes, the parse gives back part by part; other
// lengths, and a 32nd character that is not the mark, are no text of the system.
TEST(IdentificationText, ParseTakesEitherFormApart) {
  const TIdentificationText batch{"0012345679", "00123", "0045", "N", "", "007", "14050917"};
  const TIdentificationText marked{"0012345679", "00123", "0099", "A", "M", "008", "14051120"};
  for (const TIdentificationText &text : {batch, marked}) {
    const std::optional<TIdentificationText> parsed = TIdentificationText::Parse(text.Text());
    ASSERT_TRUE(parsed) << text.Text().toStdString();
    EXPECT_EQ(parsed->Text(), text.Text());
    EXPECT_EQ(parsed->bookDuplicate, text.bookDuplicate);
    EXPECT_EQ(parsed->row, text.row);
    EXPECT_EQ(parsed->date, text.date);
  }
  // These have 0, 30, 32 and 32 characters. The last two have the right length for the marked
  // form, but hold "X" and "0" at the 21st place, where M belongs.
  for (const char *other : {"", "0012345679001230045N0071405091",
                            "0012345679001230045NX00714050917", "0012345679001230045N007140509171"})
    EXPECT_FALSE(TIdentificationText::Parse(QString::fromLatin1(other))) << other;
}
