#include "catalogue/TdmNotary.h"
#include "core/BookKey.h"
#include "core/SolarUtl.h"
#include "imaging/QualityRules.h"
#include "import/TBookImport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "ScriptedPrompts.h"
#include "imaging/TestImages.h"
#include "support/TestCatalogue.h"

namespace {

const QString kCode = QStringLiteral("00123");
const QString kLeftover = QStringLiteral("فولدر مربوط به این دفتر قبلاً ایجاد شده است!");

class BookImportTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    office.code = kCode;
    office.save_path = dir.filePath(QStringLiteral("archive"));
    office.nin = QStringLiteral("0012345679");
    source = dir.filePath(QStringLiteral("تصاویر دفتر"));
    ASSERT_TRUE(QDir().mkpath(source));
  }

  QString WriteJpeg(const QString &name, const QByteArray &make = {},
                    const QByteArray &model = {}) {
    const QString fileName = QDir(source).filePath(name);
    WriteFile(fileName, JpegBytes(PageImage(64, 48, 7)));
    // Without a make the file gets no EXIF data, and the import then reports the camera as unknown
    // and raises the warning.
    if (!make.isEmpty())
      AddExif(fileName, {make, model, {}, 0, false});
    return fileName;
  }

  bool Scan(TScanResult &result, const TMissedRows &missed = {}) {
    // The two spaces after the path must be trimmed, since tests below expect save_path to equal
    // source. Numbering is single-sided and starts from zero.
    return TBookImport(dm, office)
        .ScanFolder(source + QStringLiteral("  "), key, true, false, missed, prompts, result);
  }

  // Declared before dm, so the folder outlives the catalogue object: members are destroyed in
  // reverse order.
  QTemporaryDir dir;
  TdmNotary dm{TKeys::Defaults()};
  TOffice office;
  QString source;
  TBookKey key{kCode, QStringLiteral("0045"), QStringLiteral("N"), QString()};
  TScriptedPrompts prompts;
};

} // namespace

TEST(BookImportKey, BookNumberAndTypeChecks) {
  const QString noNumber =
      QStringLiteral("شماره دفتری که قصد انتخاب تصاویر آن را دارید وارد کنید!");
  // A book number has one to four digits and is above zero. Outer spaces are dropped, but a space
  // inside refuses it. All bad forms share one message, so 12345 is answered like an empty field.
  for (const char *typed : {"", "  ", "0000", "0", "12a", "12345", "1 2"})
    EXPECT_EQ(TBookImport::KeyRefusal(QString::fromLatin1(typed), "N"), noNumber) << typed;
  EXPECT_EQ(TBookImport::KeyRefusal("12", ""), QStringLiteral("نوع دفتر را مشخص کنید!"));
  EXPECT_EQ(TBookImport::KeyRefusal("12", "X"), QStringLiteral("نوع دفتر را مشخص کنید!"));
  // An empty text means that nothing was refused. The number is then padded to four digits, the
  // form that keys and folder names use.
  EXPECT_EQ(TBookImport::KeyRefusal(" 12 ", "E"), QString());
  EXPECT_EQ(TBookImport::NormalizeBookNumber(" 12"), QStringLiteral("0012"));
  EXPECT_EQ(BookTypeLetter(4), QStringLiteral("O"));
  EXPECT_EQ(BookTypeConfirmLabel("Z"), QStringLiteral("جاری-زوج"));
}

TEST_F(BookImportTest, FolderWithoutImagesIsRefused) {
  // The folder exists and is not empty, so the refusal must come from the kind of file and not
  // from a count of entries.
  QFile text(QDir(source).filePath("notes.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.close();
  TScanResult result;
  EXPECT_FALSE(Scan(result));
  EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("مسیر انتخاب شده فاقد فایل تصویری است!")});
  EXPECT_TRUE(result.pages.empty());
}

TEST_F(BookImportTest, FolderPathTooLongForThePageRecordIsRefused) {
  // 128 Persian letters take 256 bytes, one more than a page record holds.
  const QString longName = QString(128 - dir.path().toUtf8().size() / 2, QChar(0x0641));
  source = dir.filePath(longName);
  ASSERT_GT(source.toUtf8().size(), 255);
  ASSERT_TRUE(QDir().mkpath(source)) << "the file system refuses the folder itself";
  WriteJpeg("IMG_0001.jpg");
  TScanResult result;
  EXPECT_FALSE(Scan(result));
  ASSERT_EQ(prompts.messages.size(), 1);
  EXPECT_TRUE(
      prompts.messages[0].startsWith(QStringLiteral("مسیر پوشه تصاویر بیش از حد طولانی است!")));
  EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("حداکثر 255 بایت")));
  EXPECT_TRUE(result.pages.empty());

  // A folder that just fits is taken whole.
  source = dir.filePath(QString((255 - dir.path().toUtf8().size() - 1) / 2, QChar(0x0641)));
  // The limit counts UTF-8 bytes, not characters. With the same 20 bytes the name gets 117 letters
  // and the path is exactly 255 bytes; an odd length in front gives 254.
  ASSERT_LE(source.toUtf8().size(), 255);
  ASSERT_TRUE(QDir().mkpath(source));
  WriteJpeg("IMG_0001.jpg");
  prompts.messages.clear();
  ASSERT_TRUE(Scan(result));
  ASSERT_EQ(result.pages.size(), 1u);
  EXPECT_EQ(result.pages[0].save_path.text(), source);
}

TEST_F(BookImportTest, RecordedBookIsRefusedBeforeAnyFolderIsTouched) {
  WriteJpeg("IMG_0001.jpg");
  // A leftover folder would normally raise a question. That none is asked and the folder survives
  // shows that the catalogue is checked first.
  const QString temp = key.TempFolderPath(office.save_path);
  ASSERT_TRUE(QDir().mkpath(temp));
  ASSERT_TRUE(dm.CreateBook({kCode, "0045", "N", ""}, "14030101", 1, 1, 1, false, {}));
  TScanResult result;
  EXPECT_FALSE(Scan(result));
  ASSERT_EQ(prompts.messages.size(), 1);
  EXPECT_TRUE(
      prompts.messages[0].startsWith(QStringLiteral("این دفتر قبلاً به سیستم وارد شده است!")));
  EXPECT_TRUE(prompts.questions.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(temp));

  // The repeated-number book of the same number is another book.
  key.duplicate = QStringLiteral("M");
  // The mark is part of the folder name too, so the leftover folder above does not belong to this
  // book.
  prompts.messages.clear();
  EXPECT_TRUE(Scan(result));
  EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(BookImportTest, LeftoverFoldersAreDeletedOrKeptAsAnswered) {
  WriteJpeg("IMG_0001.jpg");
  const QString temp = key.TempFolderPath(office.save_path);
  const QString archive = key.FolderPath(office.save_path);
  ASSERT_TRUE(QDir().mkpath(temp));
  WriteFile(QDir(temp).filePath("IMG_0001.jpg"), "old");
  TScanResult result;

  // Saying no to both deleting and overwriting stops the scan and leaves the old file alone.
  prompts.Answer(TImportQuestion::DeleteLeftoverFolders, false);
  prompts.Answer(TImportQuestion::OverwriteLeftoverFolders, false);
  EXPECT_FALSE(Scan(result));
  EXPECT_TRUE(QFileInfo::exists(QDir(temp).filePath("IMG_0001.jpg")));

  // Overwriting without deleting lets the scan go on, but the scan itself does not touch the old
  // files.
  prompts.Answer(TImportQuestion::DeleteLeftoverFolders, false);
  prompts.Answer(TImportQuestion::OverwriteLeftoverFolders, true);
  EXPECT_TRUE(Scan(result));
  EXPECT_TRUE(QFileInfo::exists(QDir(temp).filePath("IMG_0001.jpg")));

  ASSERT_TRUE(QDir().mkpath(archive));
  // After a yes to deleting, nothing is left to overwrite and the second question is not asked.
  // The three rounds make 2 + 2 + 1 = 5 questions.
  prompts.Answer(TImportQuestion::DeleteLeftoverFolders, true);
  EXPECT_TRUE(Scan(result));
  EXPECT_FALSE(QFileInfo::exists(temp));
  EXPECT_FALSE(QFileInfo::exists(archive));
  EXPECT_TRUE(prompts.allAnswered());
  EXPECT_TRUE(prompts.messages.isEmpty());
  EXPECT_EQ(prompts.questions.size(), 5);
  EXPECT_TRUE(prompts.questions[0].startsWith(kLeftover));
}

TEST_F(BookImportTest, ScanBuildsNumberedRecords) {
  const QString jpeg = WriteJpeg("IMG_0012.JPG");
  WriteJpeg("scan.jpeg");
  // JPEG bytes under a .png name, which still count as an image.
  WriteJpeg("p7.png");
  TScanResult result;
  ASSERT_TRUE(Scan(result, {2}));
  ASSERT_EQ(result.pages.size(), 3u);
  QStringList rows;
  for (const TBookInfo &page : result.pages)
    rows << page.page_number.text();
  // Row 2 is missed, so the third page moves on to 003.
  EXPECT_EQ(rows, (QStringList{"000", "001", "003"}));

  // Found by name, because the test fixes the row numbers but not which file gets which.
  const auto it = std::find_if(result.pages.begin(), result.pages.end(), [](const TBookInfo &p) {
    return p.file_name.text() == QStringLiteral("IMG_0012.JPG");
  });
  ASSERT_NE(it, result.pages.end());
  EXPECT_EQ(it->save_path.text(), source);
  EXPECT_EQ(it->ext.text(), QStringLiteral("JPG"));
  EXPECT_EQ(it->file_name_digit, 12);
  EXPECT_EQ(it->size_0, QFileInfo(jpeg).size());
  EXPECT_EQ(it->status, 1);
  // Joining the three fields also shows that book_duplicated is empty.
  EXPECT_EQ(it->book_number.text() + it->book_type.text() + it->book_duplicated.text(),
            QStringLiteral("0045N"));
  EXPECT_EQ(it->import_date.text(), SolarDateText(QDate::currentDate(), QString(), true));
  EXPECT_EQ(it->create_date.text().size(), 8);
  EXPECT_TRUE(it->row_duplicated.isEmpty());
  EXPECT_EQ(result.cameraText, QStringLiteral("نامشخص"));
  EXPECT_TRUE(result.cameraWarning);
}

// The first, middle and last pages are sampled. With Canon, Nikon, Canon the Nikon must be
// reported although a Canon follows it, because one other camera is enough for the warning.
TEST_F(BookImportTest, CameraCheckKeepsTheLastSampleThatIsNoCanon) {
  TPageList pages(3);
  const QByteArray makes[] = {"Canon", "NIKON CORPORATION", "Canon"};
  for (int i = 0; i < 3; ++i) {
    const QString name = QStringLiteral("IMG_%1.jpg").arg(i);
    WriteJpeg(name, makes[i], i == 1 ? "NIKON D850" : "Canon EOS 5D");
    // The camera is read from the file that save_path and file_name point to, so these two fields
    // are all the records need.
    pages[i].save_path.setText(source);
    pages[i].file_name.setText(name);
  }
  const QString camera = TBookImport::CameraText(pages);
  EXPECT_EQ(camera, QStringLiteral("NIKON CORPORATION,NIKON D850"));
  EXPECT_TRUE(TBookImport::CameraWarning(camera));
  EXPECT_TRUE(TBookImport::CameraWarningCaption(camera).endsWith(
      QStringLiteral("دوربین مورد استفاده: NIKON CORPORATION,NIKON D850")));

  // One image is the first, middle and last sample.
  pages.resize(1);
  EXPECT_EQ(TBookImport::CameraText(pages), QStringLiteral("Canon,Canon EOS 5D"));
  EXPECT_FALSE(TBookImport::CameraWarning(TBookImport::CameraText(pages)));
}

// A name written by Windows in its code page becomes a page with the name's own bytes,
// read by the camera check like any other; one that would show as another file's name
// is refused, since the processed pages are named as the sources show.
TEST_F(BookImportTest, ANameThatIsNoUtf8IsAPageUnlessItShowsAsAnother) {
  WriteJpeg("IMG_1.jpg", "NIKON", "D1");
  WriteJpeg("IMG_3.jpg", "NIKON", "D1");
  const QByteArray raw = QFile::encodeName(source) + "/IMG_2_\xd3\xe1.jpg";
  ASSERT_EQ(std::rename(QFile::encodeName(WriteJpeg("raw.jpg", "Canon", "R5")).constData(),
                        raw.constData()),
            0);
  const std::unique_ptr<const char, void (*)(const char *)> removeRaw(
      raw.constData(), [](const char *name) { std::remove(name); });

  TScanResult result;
  ASSERT_TRUE(Scan(result));
  TPageList pages = result.pages;
  SortPagesByName(pages);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[1].file_name.bytes(), QByteArray("IMG_2_\xd3\xe1.jpg"));
  EXPECT_EQ(pages[1].file_name.text(), QStringLiteral("IMG_2_%D3%E1.jpg"));
  EXPECT_EQ(pages[1].file_name_digit, 2);
  EXPECT_GT(pages[1].size_0, 0);
  EXPECT_EQ(TBookImport::CameraText({pages[1]}), QStringLiteral("Canon,R5")) << "read by its bytes";

  WriteJpeg("IMG_2_%D3%E1.jpg");
  EXPECT_FALSE(Scan(result));
  ASSERT_EQ(prompts.messages.size(), 1);
  EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("IMG_2_%D3%E1.jpg")));
}

// An import killed right after its commit left its pages' look files in the recorded
// book's folder: the next import of the office removes them, and nothing else.
TEST_F(BookImportTest, TheNextImportRemovesTheLookFilesARecordingLeft) {
  const TBookKey recorded{kCode, QStringLiteral("0044"), QStringLiteral("N"), QString()};
  ASSERT_TRUE(dm.CreateBook(recorded, "14030101", 1, 1, 1, false, {}));
  const QDir book(recorded.FolderPath(office.save_path));
  ASSERT_TRUE(QDir().mkpath(book.path()));
  const QByteArray fingerprint = QByteArray("F\x02", 2) + QByteArray(640, '\x07');
  const QByteArray jpeg = JpegBytes(PageImage(16, 12, 3));
  const struct {
    const char *name;
    QByteArray data;
    bool ours;
  } files[] = {
      {"IMG_1.jpg.fingerprint", fingerprint, true},
      {"IMG_1.jpg.thumb", jpeg, true},
      {".hidden.PNG.fingerprint", fingerprint, true},
      {"IMG_2_%D3%E1.jpg.thumb", jpeg, true},
      {"001230044N001.jpg", jpeg, false},
      {"001230044N.bookinfo", "{}", false},
      // Named alike, but not what this program writes.
      {"notes.fingerprint", fingerprint, false},
      {"IMG_3.jpg.fingerprint", "my own notes", false},
      {"IMG_3.jpg.thumb", "not a picture", false},
      {"IMG_4.txt.thumb", jpeg, false},
  };
  for (const auto &f : files)
    WriteFile(book.filePath(QString::fromUtf8(f.name)), f.data);
  // A folder of no recorded book is an import still to come back to.
  const QDir unrecorded(
      TBookKey{kCode, QStringLiteral("0046"), QStringLiteral("N"), QString()}.FolderPath(
          office.save_path));
  ASSERT_TRUE(QDir().mkpath(unrecorded.path()));
  WriteFile(unrecorded.filePath(QStringLiteral("IMG_1.jpg.fingerprint")), fingerprint);

  WriteJpeg("IMG_0001.jpg");
  TScanResult result;
  ASSERT_TRUE(Scan(result)) << prompts.messages.join('\n').toStdString();
  for (const auto &f : files)
    EXPECT_EQ(QFileInfo::exists(book.filePath(QString::fromUtf8(f.name))), !f.ours) << f.name;
  EXPECT_TRUE(QFileInfo::exists(unrecorded.filePath(QStringLiteral("IMG_1.jpg.fingerprint"))));
}

TEST(PageTexts, VerdictLineAndConfirmation) {
  TBookInfo bad;
  bad.status = 3;
  bad.width = 4000;
  bad.lightStatus = lsRed;
  bad.blurStatus = bsYellow;
  EXPECT_EQ(
      PageStatusCaption(bad),
      QStringLiteral("تصویر رنگی نیست + اندازه طول و عرض تصویر کم است + نور تصویر بسیار کم است"
                     " (دی پی آی حدودی: 145) "));
  EXPECT_EQ(PageBlockingReasons(bad),
            (QStringList{"تصویر رنگی نیست", "اندازه طول و عرض تصویر کم است"}));

  TPageList pages(2);
  for (TBookInfo &page : pages) {
    page.book_type.setText("A");
    page.book_duplicated.setText("M");
    page.isDoubleSide = 1;
    page.status = 2;
  }
  pages[0].page_number.setText("000");
  pages[1].page_number.setText("199");
  pages[1].page_number_dup.setText("200");
  const TImportConfirmation c = ImportConfirmation(kCode, "0045", pages, {4, 4});
  EXPECT_EQ(c.lastPage, QStringLiteral("199-200"));
  EXPECT_EQ(c.bookTypeLabel, QStringLiteral("اتومبیل-عادی"));
  EXPECT_EQ(c.duplicateLabel, QStringLiteral("بلی"));
  EXPECT_TRUE(c.doubleSide);
  EXPECT_EQ(c.missedCount, 2);
  EXPECT_EQ(c.notBad, 2);
  EXPECT_EQ(HeadStatement(QStringLiteral("علی رضایی"), kCode),
            QStringLiteral("اینجانب علی رضایی به عنوان سردفتر دفتر شماره 00123 صحت اطلاعات فوق "
                           "را تأیید می نمایم."));
}
