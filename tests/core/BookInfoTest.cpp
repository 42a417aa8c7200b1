/*
 * Pins the raw layout of a book record: 1280 zero bytes when new, a short text stored as a length
 * byte followed by UTF-8, and integers with the lowest byte first. Values go in through the typed
 * fields and are read back at fixed offsets, so a field that moves fails here even while its own
 * accessors still agree. The remaining tests cover setText, which cuts a long text at a whole
 * character and clears what an earlier, longer one left.
 */
#include "core/BookInfo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
const char *RawAt(const TBookInfo &record, size_t offset) {
  return reinterpret_cast<const char *>(&record) + offset;
}
} // namespace

TEST(TBookInfo, NewRecordIsAllZero) {
  const TBookInfo record;
  const QByteArray bytes(reinterpret_cast<const char *>(&record), sizeof record);
  EXPECT_EQ(bytes, QByteArray(1280, '\0'));
}

TEST(TBookInfo, TextIsLengthByteThenUtf8Bytes) {
  TBookInfo record;
  record.file_name.setText(QStringLiteral("صفحه 1.jpg"));
  const QByteArray utf8 = QStringLiteral("صفحه 1.jpg").toUtf8();
  EXPECT_EQ(static_cast<uint8_t>(*RawAt(record, 256)), utf8.size());
  EXPECT_EQ(QByteArray(RawAt(record, 257), utf8.size()), utf8);
  EXPECT_EQ(record.file_name.text(), QStringLiteral("صفحه 1.jpg"));

  record.size_0 = -2;
  record.file_name_digit = 0x01020304;
  // In two's complement -2 is FE followed by seven FF bytes, which also shows that size_0 takes
  // eight bytes.
  EXPECT_EQ(QByteArray(RawAt(record, 576), 8), QByteArray("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
  EXPECT_EQ(QByteArray(RawAt(record, 1272), 4), QByteArray("\x04\x03\x02\x01", 4));
}

TEST(TBookInfo, LongTextIsCutAtCharacterBoundary) {
  struct Case {
    QString value;
    QString stored4; // in a field of capacity 4
  };
  const Case cases[] = {
      {QStringLiteral("jpeg"), QStringLiteral("jpeg")},
      {QStringLiteral("tiff1"), QStringLiteral("tiff")},
      {QStringLiteral("ab\u0635\u0641"), QStringLiteral("ab\u0635")}, // 2 + 2 + 2 bytes
      {QStringLiteral("a\u0635\u0641"), QStringLiteral("a\u0635")},   // no half letter
      {QStringLiteral("\U0001F4C4x"), QStringLiteral("\U0001F4C4")},  // four-byte character
      {QStringLiteral("a\U0001F4C4"), QStringLiteral("a")},
  };
  for (const Case &c : cases) {
    TShortText<4> field;
    field.setText(c.value);
    EXPECT_EQ(field.text(), c.stored4) << c.value.toStdString();
  }

  TBookInfo record;
  record.save_path.setText(QString(200, QChar(0x062F)));
  // The length byte can count to 255 at most. Each letter takes two bytes, so 127 of them fill
  // 254, and a 128th would need 256.
  EXPECT_EQ(record.save_path.length, 254);
  EXPECT_EQ(record.save_path.text(), QString(127, QChar(0x062F)));
}

TEST(TBookInfo, ShorterTextClearsTheRestOfTheField) {
  TShortText<10> field;
  field.setText(QStringLiteral("1402010112"));
  field.setText(QStringLiteral("14"));
  EXPECT_EQ(field.bytes(), QByteArray("14"));
  // text() stops at the length byte and would hide leftovers, so the eight bytes after "14" are
  // compared directly.
  EXPECT_EQ(std::memcmp(field.chars + 2, "\0\0\0\0\0\0\0\0", 8), 0);
}
