/*
 * Checks the book information document from both sides: how it is built from the catalogue and how
 * it is read back. The fixture records a small book, whose lines are compared with JSON texts
 * written by hand, then written to a file and passed through the reader. A document is an office
 * line, the book, its pages and its missed rows, divided by lines of "&&&", with every line but
 * the marks enciphered. The remaining tests feed the reader documents put together by hand, and
 * check the number and string formats on which equal bytes depend.
 */
#include "packages/BookInfoDocument.h"
#include "catalogue/SqlStatement.h"
#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "core/Keys.h"
#include "core/QuillonError.h"
#include "core/RC4.h"
#include "packages/BookInfoJson.h"
#include "packages/BookInfoReader.h"
#include "packages/MyEncDec.h"
#include "support/PageRecords.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
const TKeys kKeys = TKeys::Defaults();
const QString kCode = QStringLiteral("00123");
const QString kBook = QStringLiteral("0045");
const QString kType = QStringLiteral("N");

// The catalogue rows of the small book and their objects, written by hand.
const char kBookJson[] =
    R"({"notary_code":"00123","book_number":"0045","book_type":"N","book_duplicated":"",)"
    R"("page_count":2,"first_page":1,"last_page":2,"import_date":"14030215","exported":false,)"
    R"("export_file":"","export_date":"","extra_f1":"","extra_f2":""})";
// The member save_path carries the record's camera model, with quotes, slashes and backslashes
// escaped. The fractions are cut to 15 significant digits, so 1.0 / 3 appears as
// 0.333333333333333.
const char kPage1Json[] =
    R"({"page_id":1,"notary_code":"00123","book_number":"0045","book_type":"N",)"
    R"("page_number":"001","book_duplicated":"","row_duplicated":"",)"
    R"("save_path":"Canon\/EOS\\5D \"R\"","create_date":"14030101","format_0":"jpg",)"
    R"("file_size_0":123456,"color_depth":2,"Width":6000,"Height":4000,"is_cropped":true,)"
    R"("dpi_estimation":300.5,"L1":1E-5,"L2":0.3,"L3":1E20,"L4":123456.75,)"
    R"("l_avg":0.333333333333333,"B1":100,"B2":101,"B3":102,"B4":103,"B5":104,"B6":105,)"
    R"("B7":106,"B8":107,"B9":108,"B10":109,"b_avg":104.5,"quality_status":1,)"
    R"("file_size_1":65432,"import_date":"14030215","size_is_ok":true,"light_status":0,)"
    R"("blur_status":0,"extra_f1":"","extra_f2":null})";
// This row has columns set to null after recording. Numbers without a value appear as 0 and the
// flag as false, while a text without a value stays null, as import_date does. The 003 in extra_f1
// comes from the record's page_number_dup.
const char kPage2Json[] =
    R"({"page_id":2,"notary_code":"00123","book_number":"0045","book_type":"N",)"
    R"("page_number":"002","book_duplicated":"","row_duplicated":"M",)"
    R"("save_path":"\u0646\u06CC\u06A9\u0648\u0646","create_date":"","format_0":"",)"
    R"("file_size_0":0,"color_depth":0,"Width":0,"Height":0,"is_cropped":false,)"
    R"("dpi_estimation":0,"L1":0,"L2":0,"L3":0,"L4":0,"l_avg":0,"B1":0,"B2":0,"B3":0,)"
    R"("B4":0,"B5":0,"B6":0,"B7":0,"B8":0,"B9":0,"B10":0,"b_avg":0,"quality_status":0,)"
    R"("file_size_1":0,"import_date":null,"size_is_ok":false,"light_status":0,)"
    R"("blur_status":0,"extra_f1":"003","extra_f2":null})";
// Missed rows have their own member order, with book_type before book_number, and give the page as
// a plain number and not as "003".
const char kMissed3Json[] =
    R"({"notary_code":"00123","book_type":"N","book_duplicated":"","book_number":"0045",)"
    R"("page_number":3})";
const char kMissed7Json[] =
    R"({"notary_code":"00123","book_type":"N","book_duplicated":"","book_number":"0045",)"
    R"("page_number":7})";

TRC4 DocumentCipher() {
  TRC4 rc4;
  rc4.SetKey(kKeys.BookInfoKey);
  return rc4;
}

class BookInfoDocumentTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    // The blanks around the office name are deliberate: the office line is expected without them.
    ASSERT_TRUE(dm.CreateNotary(kCode, "0012345679", QStringLiteral("علی رضایی"), "/archive", 10,
                                QStringLiteral(" دفترخانه یک ")));
  }

  // Records two pages and the given missed numbers. The first page fills nearly every field with a
  // value of its own, and the second leaves most of them empty, so together they cover both ways a
  // column can be written.
  void RecordSmallBook(const std::vector<int32_t> &missed) {
    ASSERT_TRUE(
        dm.CreateBook({kCode, kBook, kType, QString()}, "14030215", 2, 1, 2, false, missed));
    TBookInfo first = PageRecord(kBook, kType, "001");
    first.CameraModel.setText(QStringLiteral("Canon/EOS\\5D \"R\""));
    first.create_date.setText("14030101");
    first.ext.setText("jpg");
    first.size_0 = 123456;
    first.color_depth = 2;
    first.width = 6000;
    first.height = 4000;
    first.is_cropped = 1;
    first.dpi = 300.5;
    // The sum 0.1 + 0.2 is not exactly 0.3 as a double. The document must still say 0.3, which
    // tests the rounding.
    first.l1 = 1e-5, first.l2 = 0.1 + 0.2, first.l3 = 1e20, first.l4 = 123456.75;
    first.l_avg = 1.0 / 3;
    // The ten fields get 100 to 109 in turn, so any two exchanged in the document would show.
    double *blur[] = {&first.b1, &first.b2, &first.b3, &first.b4, &first.b5,
                      &first.b6, &first.b7, &first.b8, &first.b9, &first.b10};
    for (int i = 0; i < 10; ++i)
      *blur[i] = 100 + i;
    first.b_avg = 104.5;
    first.status = 1;
    first.size_1 = 65432;
    first.import_date.setText("14030215");
    first.sizeIsOk = 1;
    ASSERT_TRUE(dm.CreatePage(kCode, first));

    TBookInfo second = PageRecord(kBook, kType, "002", {}, "M");
    second.page_number_dup.setText("003");
    second.CameraModel.setText(QStringLiteral("نیکون"));
    // The update below sets this to null, so the document shows 0 and not 2.
    second.status = 2;
    second.import_date.setText("14030215");
    ASSERT_TRUE(dm.CreatePage(kCode, second));
    // Columns without a value, as rows written by other means may have them.
    SqlStatement(dm.handle(), "update BOOKLET_PAGE set dpi_estimation = null, L1 = null, "
                              "quality_status = null, size_is_ok = null, import_date = null, "
                              "file_size_1 = null where page_id = 2")
        .exec();
  }

  QByteArray ReadAll(const QString &fileName) {
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
  }

  QTemporaryDir dir;
  TdmNotary dm{TKeys::Defaults()};
};
} // namespace

TEST_F(BookInfoDocumentTest, SmallBookLineByLine) {
  RecordSmallBook({3, 7});
  const QStringList lines = GetBookInfoAsJSON(dm, {kCode, kBook, kType, QString()});
  // Office, mark, book, mark, two pages, mark and two missed rows make nine lines.
  ASSERT_EQ(lines.size(), 9);

  // The office line has a scrambling and a key of its own, apart from the cipher used for the JSON
  // lines.
  EXPECT_EQ(lines[0], ScrambleText(QStringLiteral("00123,0012345679,علی رضایی,10,دفترخانه یک"),
                                   kKeys.OfficeLineKey, kKeys));
  const TRC4 rc4 = DocumentCipher();
  const QList<std::pair<int, const char *>> objects = {
      {2, kBookJson}, {4, kPage1Json}, {5, kPage2Json}, {7, kMissed3Json}, {8, kMissed7Json}};
  for (const auto &[index, json] : objects) {
    // Each line is deciphered by itself, without the lines before it. The plain text is compared
    // first, because a difference there is readable, and then the exact characters of the line.
    EXPECT_EQ(rc4.Decrypt(lines[index].toLatin1()).toStdString(), std::string(json));
    EXPECT_EQ(lines[index].toLatin1(), rc4.Encrypt(json)) << "upper-case hexadecimal";
  }
  for (const int index : {1, 3, 6})
    EXPECT_EQ(lines[index], QStringLiteral("&&&")) << index;
}

TEST_F(BookInfoDocumentTest, FileHasCrLfLinesAndTheSameBytesTwice) {
  RecordSmallBook({});
  const QString bookFolder = dir.filePath(QStringLiteral("00123/0045N"));
  ASSERT_TRUE(QDir().mkpath(bookFolder));
  const QString fileName = WriteBookInfoDocument(dm, bookFolder, {kCode, kBook, kType, QString()});
  EXPECT_EQ(fileName, QDir(bookFolder).filePath(QStringLiteral("001230045N.bookinfo")));
  const QByteArray first = ReadAll(fileName);

  const QStringList lines = GetBookInfoAsJSON(dm, {kCode, kBook, kType, QString()});
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines.last(), QStringLiteral("&&&")) << "no missed rows: ends with the third mark";
  // The file is the same lines with CR LF between them and one more at the end. Latin-1 loses
  // nothing, since the lines hold only hexadecimal digits and marks.
  EXPECT_EQ(first, lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");

  EXPECT_EQ(WriteBookInfoDocument(dm, bookFolder, {kCode, kBook, kType, QString()}), fileName);
  EXPECT_EQ(ReadAll(fileName), first);
  // Writing again over an existing document must leave one file, with no temporary file beside it.
  EXPECT_EQ(QDir(bookFolder).entryList(QDir::Files), QStringList{"001230045N.bookinfo"});

  EXPECT_THROW(
      WriteBookInfoDocument(dm, dir.filePath("missing/folder"), {kCode, kBook, kType, QString()}),
      QuillonError);
}

TEST_F(BookInfoDocumentTest, OfficeLineFields) {
  // The save_path column holds the folder and, after the first "$$$", the office name. The third
  // case gives "X $$$ Y", so only the first sign divides and the blanks around the name go.
  // Without a name, or with a blank one, the fifth field is left out together with its comma. A
  // comma inside the person's name is written as it is.
  const struct {
    const char *person;
    const char *save_path;
    const char *line;
  } cases[] = {
      {"Ali", "/a", "00777,1,Ali,3"},
      {"Ali", "/a$$$   ", "00777,1,Ali,3"},
      {"Ali, Reza", "/a $$$ X $$$ Y", "00777,1,Ali, Reza,3,X $$$ Y"},
  };
  for (const auto &c : cases) {
    // A direct insert puts the column's text into the table exactly as the case gives it.
    SqlStatement insert(dm.handle(), "insert into NOTARY values ('00777', '1', ?, 3, ?)");
    insert.bind(1, QString::fromUtf8(c.person)).bind(2, QString::fromUtf8(c.save_path)).exec();
    const QStringList lines = GetBookInfoAsJSON(dm, {"00777", kBook, kType, QString()});
    EXPECT_EQ(UnscrambleText(lines[0], kKeys.OfficeLineKey, kKeys).toStdString(), c.line);
    // The cases share one office code, so the row must go before the next one is inserted.
    ASSERT_TRUE(dm.RemoveNotary("00777"));
  }
  // An office that is not in the catalogue is an error and not an empty line.
  EXPECT_THROW(GetBookInfoAsJSON(dm, {"00999", kBook, kType, QString()}), QuillonError);
}

TEST_F(BookInfoDocumentTest, RoundTripThroughTheReader) {
  RecordSmallBook({3, 7});
  const QStringList lines = GetBookInfoAsJSON(dm, {kCode, kBook, kType, QString()});
  const QByteArray bytes = lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
  const TBookInfoDocument document = ReadBookInfoDocument(bytes, kKeys);

  EXPECT_EQ(document.office.fields.size(), 5);
  EXPECT_EQ(document.office.code, kCode);
  EXPECT_EQ(document.office.nin, QStringLiteral("0012345679"));
  EXPECT_EQ(document.office.person_name, QStringLiteral("علی رضایی"));
  EXPECT_EQ(document.office.book_count, QStringLiteral("10"));
  EXPECT_EQ(document.office.notary_name, QStringLiteral("دفترخانه یک"));
  ASSERT_EQ(document.books.size(), 1);
  const TBookInfoBook &book = document.books[0];
  EXPECT_EQ(book.notary_code, kCode);
  EXPECT_EQ(book.book_number, kBook);
  EXPECT_EQ(book.book_type, kType);
  EXPECT_EQ(book.book_duplicated, QString());
  EXPECT_EQ(book.page_count, QStringLiteral("2"));
  ASSERT_EQ(document.pages.size(), 2);
  EXPECT_EQ(document.pages[0].page_number, QStringLiteral("001"));
  EXPECT_EQ(document.pages[0].row_duplicated, QString());
  EXPECT_EQ(document.pages[0].quality_status, QStringLiteral("1"));
  EXPECT_EQ(document.pages[1].row_duplicated, QStringLiteral("M"));
  // The 0 is what the writer made of the null column.
  EXPECT_EQ(document.pages[1].quality_status, QStringLiteral("0"));
  EXPECT_EQ(document.missedCount, 2);

  // The same document with other line ends and extra marks after MISSED.
  QByteArray extra = bytes + "  &&&  \r\nanything\r\n&&&\r\n";
  // After the third mark further marks are passed over, even with blanks around them, and any
  // other line counts as a missed row without being deciphered: 3, 7 and "anything" make three.
  EXPECT_EQ(ReadBookInfoDocument(extra, kKeys).missedCount, 3);
  EXPECT_EQ(ReadBookInfoDocument(extra.replace("\r\n", "\n"), kKeys).missedCount, 3);
  // QByteArray::replace changes extra itself, so by now it has bare LF ends, and this turns them
  // into bare CR.
  EXPECT_EQ(ReadBookInfoDocument(extra.replace('\n', '\r'), kKeys).pages.size(), 2);
}

TEST(BookInfoReader, NullDuplicateMarksAndCommaInTheOfficeLine) {
  const TRC4 rc4 = DocumentCipher();
  const QByteArray bytes =
      ScrambleText(QStringLiteral("00123,1,Ali, Reza,3,X"), kKeys.OfficeLineKey, kKeys).toLatin1() +
      "\r\n&&&\r\n" +
      rc4.Encrypt(R"({"notary_code":"00123","book_number":"0045","book_type":"N",)"
                  R"("book_duplicated":null,"page_count":1})") +
      "\r\n&&&\r\n" +
      rc4.Encrypt(R"({"page_number":"000","row_duplicated":null,"quality_status":3})") +
      "\r\n&&&\r\n";
  const TBookInfoDocument document = ReadBookInfoDocument(bytes, kKeys);
  // The reader divides the line at each comma, so the one inside the name moves the later fields
  // along: "Ali", " Reza", "3". The writer does not escape it, as OfficeLineFields shows.
  EXPECT_EQ(document.office.person_name, QStringLiteral("Ali"));
  EXPECT_EQ(document.office.book_count, QStringLiteral(" Reza"));
  EXPECT_EQ(document.office.notary_name, QStringLiteral("3"));
  ASSERT_EQ(document.books.size(), 1);
  // A null mark reads as an empty one, so both spellings mean a book or row that is not marked.
  EXPECT_TRUE(document.books[0].book_duplicated.isEmpty());
  ASSERT_EQ(document.pages.size(), 1);
  EXPECT_TRUE(document.pages[0].row_duplicated.isEmpty());
  EXPECT_EQ(document.pages[0].quality_status, QStringLiteral("3"));
  EXPECT_EQ(document.missedCount, 0);
}

TEST(BookInfoReader, UnreadableDocumentsThrow) {
  const TRC4 rc4 = DocumentCipher();
  TRC4 other;
  other.SetKey("another key");
  const QByteArray office = ScrambleText("00123,1,Ali,3", kKeys.OfficeLineKey, kKeys).toLatin1();
  const QByteArray book = R"({"notary_code":"00123","book_number":"0045","book_type":"N",)"
                          R"("book_duplicated":"","page_count":1})";
  // Apart from the empty document, each case spoils one thing in parts that are otherwise sound.
  // Lower-case hexadecimal is refused though its digits have the same values, and a blank line
  // where the book belongs is an error and is not skipped.
  const struct {
    const char *what;
    QByteArray bytes;
  } cases[] = {
      {"no lines", ""},
      {"office line not hexadecimal", "ZZ\r\n&&&\r\n"},
      {"office line of two fields",
       ScrambleText("00123,1", kKeys.OfficeLineKey, kKeys).toLatin1() + "\r\n&&&\r\n"},
      {"another key", office + "\r\n&&&\r\n" + other.Encrypt(book) + "\r\n"},
      {"lower-case hexadecimal", office + "\r\n&&&\r\n" + rc4.Encrypt(book).toLower() + "\r\n"},
      {"missing member", office + "\r\n&&&\r\n" + rc4.Encrypt(R"({"notary_code":"00123"})")},
      {"blank data line", office + "\r\n&&&\r\n\r\n"},
  };
  for (const auto &c : cases)
    EXPECT_THROW(ReadBookInfoDocument(c.bytes, kKeys), QuillonError) << c.what;

  // The same office and book lines are accepted when left alone, so the refusals above come from
  // what each case changed. A document may also end after its book, without pages.
  const QByteArray sound = office + "\r\n&&&\r\n" + rc4.Encrypt(book) + "\r\n";
  EXPECT_NO_THROW(ReadBookInfoDocument(sound, kKeys));
  EXPECT_THROW(ReadBookInfoFile(QStringLiteral("/no/such/file.bookinfo"), kKeys), QuillonError);

  int books = 0;
  TBookInfoVisitor stopAtOffice;
  // Returning false stops the walk: the book callback is not reached, and the walk itself returns
  // false.
  stopAtOffice.office = [](const TBookInfoOffice &) { return false; };
  stopAtOffice.book = [&](const TBookInfoBook &) { return ++books > 0; };
  EXPECT_FALSE(WalkBookInfoDocument(SplitBookInfoLines(sound), stopAtOffice, kKeys));
  EXPECT_EQ(books, 0);
}

TEST(BookInfoJson, FloatText) {
  // Numbers have at most 15 significant digits. The exponent form begins at 1E15 and below 0.0001,
  // with neither a plus sign nor leading zeros. Negative zero loses its sign, and infinity, which
  // JSON cannot express, becomes 0.
  const struct {
    double value;
    const char *text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-300.5, "-300.5"},
      {0.1 + 0.2, "0.3"},
      {2.0 / 3, "0.666666666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {123456789012345, "123456789012345"},
      {1e15, "1E15"},
      {-2.5e20, "-2.5E20"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(JsonFloat(c.value).toStdString(), c.text) << c.value;
}

TEST(BookInfoJson, StringEscapes) {
  // The slash is escaped like the backslash, and control characters without a short form get four
  // upper-case digits, while 127 stays as it is. Everything beyond ASCII is escaped by UTF-16
  // unit, so U+1F600 needs two: 1F600 less 10000 is F600, whose upper bits give D83D and whose
  // lower ten give DE00.
  const struct {
    QString text;
    const char *json;
  } cases[] = {
      {QStringLiteral("a\"b"), R"("a\"b")"},
      {QStringLiteral("C:\\x/y"), R"("C:\\x\/y")"},
      {QStringLiteral("\b\t\n\f\r"), R"("\b\t\n\f\r")"},
      {QString(QChar(1)) + QChar(31) + QChar(127), "\"\\u0001\\u001F\x7F\""},
      {QStringLiteral("é ی"), R"("\u00E9 \u06CC")"},
      {QString::fromUtf8("\xF0\x9F\x98\x80"), R"("\uD83D\uDE00")"},
      {QString(), R"("")"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(JsonString(c.text).toStdString(), c.json);
}
