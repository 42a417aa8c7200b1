#include "catalogue/SqlCipher.h"
#include "catalogue/SqlStatement.h"
#include "catalogue/TFixity.h"
#include "catalogue/TFixityAudit.h"
#include "catalogue/TdmNotary.h"
#include "core/BookKey.h"
#include "core/FileDigest.h"
#include "import/TBookRecorder.h"
#include "packages/BookInfoDocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

#include "ScriptedPrompts.h"
#include "imaging/TestImages.h"
#include "support/PageRecords.h"
#include "support/RecordingSteps.h"
#include "support/TestCatalogue.h"

namespace {

const QString kCode = QStringLiteral("00123");
const QString kFailed = QStringLiteral("خطا در ورود دفتر");

class BookRecorderTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    office.code = kCode;
    office.save_path = dir.filePath(QStringLiteral("archive"));
    office.nin = QStringLiteral("0012345679");
    ASSERT_TRUE(dm.CreateNotary(kCode, office.nin, QStringLiteral("علی رضایی"), office.save_path,
                                10, QStringLiteral("دفترخانه یک")));
    archive = TBookKey{kCode, "0045", "N", "M"}.FolderPath(office.save_path);
    temp = archive + QStringLiteral("_temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    // A repeated book number with a repeated row: the folder carries the book's mark,
    // the file names only the row's.
    pages = {Page("IMG_1.jpg", "000", ""), Page("IMG_2.jpg", "001", ""),
             Page("IMG_3.jpg", "001", "M")};
    for (const TBookInfo &page : pages)
      WriteProcessed(page.file_name.text());
  }

  TBookInfo Page(const char *fileName, const char *row, const char *rowDuplicated) {
    TBookInfo bi =
        PageRecord("0045", "N", QString::fromLatin1(row), "M", QString::fromLatin1(rowDuplicated));
    bi.file_name.setText(QString::fromLatin1(fileName));
    bi.import_date.setText("14030925");
    bi.width = 5200;
    bi.sizeIsOk = 1;
    bi.colorIsOk = 1;
    bi.status = 1;
    return bi;
  }

  void WriteProcessed(const QString &fileName) {
    QFile file(QDir(temp).filePath(fileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("processed " + fileName.toUtf8());
  }

  int Count(const char *table) {
    const QByteArray sql = QByteArray("select count(*) from ") + table;
    SqlStatement q(dm.handle(), sql.constData());
    q.step();
    return static_cast<int>(q.integer(0));
  }

  // Nothing recorded and every processed page back under its own name, ready for a retry.
  void ExpectNothingRecorded() {
    EXPECT_EQ(Count("BOOKLET"), 0);
    EXPECT_EQ(Count("BOOKLET_MISSED_ROWS"), 0);
    EXPECT_EQ(Count("BOOKLET_PAGE"), 0);
    EXPECT_EQ(Count("BOOKLET_FIXITY"), 0);
    QStringList names = QDir(temp).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"}));
    for (const QString &name : names)
      EXPECT_EQ(ReadFile(QDir(temp).filePath(name)), "processed " + name.toUtf8());
  }

  TRecordResult Record() { return TBookRecorder(dm, office).Record(pages, {5, 9}, prompts); }

  QTemporaryDir dir;
  TdmNotary dm{TKeys::Defaults()};
  TOffice office;
  QString archive;
  QString temp;
  TPageList pages;
  TScriptedPrompts prompts;
};

} // namespace

TEST_F(BookRecorderTest, RecordsRowsFilesAndDocument) {
  const TRecordResult result = Record();
  ASSERT_TRUE(result.ok) << result.message.toStdString();
  EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("دفتر با موفقیت  وارد نرم افزار شد!")});
  EXPECT_EQ(prompts.lastDone, 3);
  EXPECT_EQ(prompts.lastTotal, 3);

  EXPECT_TRUE(dm.BookExists({kCode, "0045", "N", "M"}));
  const QVector<TBookRow> books = dm.LoadBook(kCode);
  ASSERT_EQ(books.size(), 1);
  EXPECT_EQ(books[0].page_count, 3);
  EXPECT_EQ(books[0].first_page, 0);
  EXPECT_EQ(books[0].last_page, 1);
  EXPECT_EQ(Count("BOOKLET_MISSED_ROWS"), 2);
  const QVector<TPageRow> rows = dm.LoadBookPages({kCode, "0045", "N", "M"});
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[2].page_number, QStringLiteral("001"));
  EXPECT_EQ(rows[2].row_duplicated, QStringLiteral("M"));

  EXPECT_FALSE(QFileInfo::exists(temp));
  EXPECT_EQ(result.archiveFolder, archive);
  const QDir folder(archive);
  EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name),
            (QStringList{"001230045N000.jpg", "001230045N001.jpg", "001230045N001M.jpg",
                         "001230045NM.bookinfo"}));
  EXPECT_EQ(ReadFile(folder.filePath("001230045N001M.jpg")), "processed IMG_3.jpg");

  EXPECT_EQ(result.documentFile, folder.filePath("001230045NM.bookinfo"));
  const QString again = dir.filePath(QStringLiteral("again.bookinfo"));
  SaveBookInfoDocument(GetBookInfoAsJSON(dm, {kCode, "0045", "N", "M"}), again);
  EXPECT_EQ(ReadFile(result.documentFile), ReadFile(again)) << "the document of the committed rows";

  // Every archived file has its value, the document included.
  const QHash<QString, TFixityValue> values = TFixity(dm).BookValues({kCode, "0045", "N", "M"});
  const QStringList archived = folder.entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(values.size(), archived.size());
  for (const QString &name : archived) {
    const TFileDigest digest = DigestFile(folder.filePath(name));
    EXPECT_EQ(values.value(name).sha256, digest.sha256) << name.toStdString();
    EXPECT_EQ(values.value(name).file_size, digest.size) << name.toStdString();
  }
  EXPECT_EQ(TFixityAudit(dm).Run({kCode, {}, false}).FindingCount(), 0);
}

TEST_F(BookRecorderTest, PagesAndFolderReachTheDiskBeforeTheCommit) {
  TRecordingSteps steps(office.save_path);
  bool committedEarly = false;
  steps.onStep = [&](const QString &) {
    committedEarly = committedEarly || sqlite3_get_autocommit(dm.handle()) != 0;
  };
  TBookRecorder recorder(dm, office);
  recorder.UseDurableSteps(steps);
  const TRecordResult result = recorder.Record(pages, {5, 9}, prompts);
  ASSERT_TRUE(result.ok) << result.message.toStdString();
  EXPECT_FALSE(committedEarly) << "every step comes while the transaction is open";
  EXPECT_NE(sqlite3_get_autocommit(dm.handle()), 0) << "and the commit after them";
  const QString temp = QStringLiteral("00123/0045NM_temp/");
  QStringList expected;
  for (const auto &[from, to] :
       {std::pair{"IMG_1.jpg", "001230045N000.jpg"}, std::pair{"IMG_2.jpg", "001230045N001.jpg"},
        std::pair{"IMG_3.jpg", "001230045N001M.jpg"}})
    expected << "sync " + temp + from << "rename " + temp + from + " -> " + temp + to;
  expected << "sync 00123/0045NM_temp"
           << "rename 00123/0045NM_temp -> 00123/0045NM"
           << "sync-folder 00123"
           << "sync-folder 00123/0045NM";
  EXPECT_EQ(steps.notes, expected);
}

TEST_F(BookRecorderTest, ValuesThatCannotBeStoredUndoEverything) {
  SqlStatement(dm.handle(), "create trigger refuse_value before insert on BOOKLET_FIXITY "
                            "begin select raise(abort, 'refused'); end")
      .exec();
  const TRecordResult result = Record();
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(
      result.message.startsWith(QStringLiteral("ورود این دفتر به نرم افزار با خطا مواجه شد!")))
      << result.message.toStdString();
  ExpectNothingRecorded();
  EXPECT_FALSE(QFileInfo::exists(archive));
}

TEST_F(BookRecorderTest, FailingPageRowUndoesEverythingAndARetrySucceeds) {
  SqlStatement(dm.handle(), "create trigger refuse_second before insert on BOOKLET_PAGE "
                            "when new.page_number = '001' and new.row_duplicated = '' "
                            "begin select raise(abort, 'refused'); end")
      .exec();
  TRecordResult result = Record();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(prompts.messages, QStringList{kFailed + QStringLiteral("\rrefused")})
      << "the catalogue's reason follows";
  ExpectNothingRecorded();
  EXPECT_FALSE(QFileInfo::exists(archive));

  SqlStatement(dm.handle(), "drop trigger refuse_second").exec();
  result = Record();
  EXPECT_TRUE(result.ok) << result.message.toStdString();
  EXPECT_EQ(Count("BOOKLET_PAGE"), 3);
}

TEST_F(BookRecorderTest, MissingProcessedPageStopsWithItsPath) {
  ASSERT_TRUE(QFile::remove(QDir(temp).filePath("IMG_3.jpg")));
  const TRecordResult result = Record();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message,
            QStringLiteral("فایل مورد نظر وجود ندارد:\r") + QDir(temp).filePath("IMG_3.jpg"));
  EXPECT_EQ(Count("BOOKLET"), 0);
  EXPECT_EQ(QDir(temp).entryList(QDir::Files, QDir::Name), (QStringList{"IMG_1.jpg", "IMG_2.jpg"}));
}

TEST_F(BookRecorderTest, ExistingArchiveFolderIsRefusedAfterAllRenames) {
  ASSERT_TRUE(QDir().mkpath(archive));
  QFile old(QDir(archive).filePath("old.jpg"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.close();
  const TRecordResult result = Record();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, QStringLiteral("خطا در ورود دفتر به سیستم- فولدر از قبل وجود داشت!"));
  ExpectNothingRecorded();
  EXPECT_EQ(QDir(archive).entryList(QDir::Files), QStringList{"old.jpg"});
}

TEST_F(BookRecorderTest, DocumentThatCannotBeWrittenUndoesTheMovedFolder) {
  // A folder in the document's place makes the writer fail after every other step.
  ASSERT_TRUE(QDir(temp).mkdir(QStringLiteral("001230045NM.bookinfo")));
  const TRecordResult result = Record();
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(
      result.message.startsWith(QStringLiteral("ورود این دفتر به نرم افزار با خطا مواجه شد!")))
      << result.message.toStdString();
  ExpectNothingRecorded();
  EXPECT_FALSE(QFileInfo::exists(archive));
  EXPECT_TRUE(QFileInfo(QDir(temp).filePath("001230045NM.bookinfo")).isDir());
}

TEST_F(BookRecorderTest, PagesFailingSizeOrColourAreNotRecorded) {
  pages[1].colorIsOk = 0;
  const QString refusal = QStringLiteral(
      "برخی از تصاویر دارای عمق رنگ یا اندازه مناسب نیستند!\rامکان ورود این دفتر به نرم افزار "
      "وجود ندارد.");
  EXPECT_EQ(TBookRecorder::RecordRefusal(pages), refusal);
  EXPECT_FALSE(Record().ok);
  EXPECT_EQ(prompts.messages, QStringList{refusal});
  ExpectNothingRecorded();

  EXPECT_EQ(TBookRecorder::RecordRefusal({}),
            QStringLiteral("فایلی برای ورود به نرم افزار وجود ندارد!"));
}

TEST_F(BookRecorderTest, BookRecordedMeanwhileIsNotOverwritten) {
  ASSERT_TRUE(dm.CreateBook({kCode, "0045", "N", "M"}, "14030101", 1, 1, 1, false, {}));
  const TRecordResult result = Record();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, kFailed + QStringLiteral("\rاین دفتر قبلاً به سیستم وارد شده است!"));
  EXPECT_EQ(Count("BOOKLET"), 1);
  EXPECT_EQ(Count("BOOKLET_PAGE"), 0);
}
