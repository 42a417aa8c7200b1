#include "catalogue/SqlCipher.h"
#include "catalogue/SqlStatement.h"
#include "catalogue/TBookJournal.h"
#include "catalogue/TFixity.h"
#include "catalogue/TFixityAudit.h"
#include "catalogue/TdmNotary.h"
#include "core/BookKey.h"
#include "core/FileDigest.h"
#include "core/IdentificationText.h"
#include "core/RC4.h"
#include "core/SolarUtl.h"
#include "imaging/ExifBlock.h"
#include "imaging/HiddenTextStamp.h"
#include "import/TBookRecorder.h"
#include "packages/BookInfoDocument.h"
#include "packages/PackagePassword.h"
#include "packages/TPackageBuilder.h"
#include "packages/TPackageDeepCheck.h"
#include "packages/TPackageVerifier.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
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
      WriteProcessed(page, page.page_number.text());
  }

  TBookInfo Page(const char *fileName, const char *row, const char *rowDuplicated) {
    TBookInfo bi =
        PageRecord("0045", "N", QString::fromLatin1(row), "M", QString::fromLatin1(rowDuplicated));
    bi.file_name.setText(QString::fromLatin1(fileName));
    bi.import_date.setText("14030925");
    bi.width = 5200;
    // Both flags must be set on every page, or RecordRefusal stops the book before anything is
    // written.
    bi.sizeIsOk = 1;
    bi.colorIsOk = 1;
    bi.status = 1;
    return bi;
  }

  // A processed page as the image processor leaves it: a small JPEG told apart from the
  // others by its colour, stamped with the row it had when it was processed.
  void WriteProcessed(const TBookInfo &page, const QString &row, const QString &officePrefix = {}) {
    TBookInfo then = page;
    then.page_number.setText(row);
    const QByteArray stamp = Rc4().Encrypt(
        TIdentificationText::OfBatch(
            officePrefix.isEmpty() ? office.IdentificationPrefix() : officePrefix, then)
            .Bytes());
    const auto shade = static_cast<uint8_t>(40 * (written.size() + 1));
    const QByteArray jpeg =
        JpegBytes(FilledImage(16, 16, shade, 90, 200), 90, TExifBlock().App1Payload(stamp, 16, 16));
    written[page.file_name.text()] = jpeg;
    WriteFile(QDir(temp).filePath(page.file_name.text()), jpeg);
  }

  static TRC4 Rc4() {
    TRC4 rc4;
    rc4.SetKey(TKeys::Defaults().HiddenTextKey);
    return rc4;
  }

  // The identification text a file carries, decrypted.
  static QString CarriedText(const QString &fileName) {
    const std::optional<QByteArray> stamp = StampOfJpeg(ReadFile(fileName));
    return stamp ? QString::fromLatin1(Rc4().Decrypt(*stamp)) : QString();
  }

  int Count(const char *table) {
    // SQL cannot bind a table name as a parameter, so it is joined into the text; the callers pass
    // literals.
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
    EXPECT_EQ(Count("BOOKLET_EVENT"), 0) << "a failed recording is told of by nobody";
    QStringList names = QDir(temp).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"}));
    for (const QString &name : names)
      EXPECT_EQ(ReadFile(QDir(temp).filePath(name)), written.value(name)) << name.toStdString();
  }

  // 5 and 9 are the missed rows, which become two records in BOOKLET_MISSED_ROWS.
  TRecordResult Record() { return TBookRecorder(dm, office).Record(pages, {5, 9}, prompts); }

  QTemporaryDir dir;
  TdmNotary dm{TKeys::Defaults()};
  TOffice office;
  QString archive;
  QString temp;
  TPageList pages;
  QHash<QString, QByteArray> written; // each processed page as it was written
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
  EXPECT_EQ(ReadFile(folder.filePath("001230045N001M.jpg")), written.value("IMG_3.jpg"));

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

  // The book's history tells of the recording, then of the audit, which found nothing.
  const TBookKey book{kCode, "0045", "N", "M"};
  const QVector<TBookEvent> history = TBookJournal(dm).History(kCode, &book);
  ASSERT_EQ(history.size(), 2);
  EXPECT_EQ(history[0].kind, TEventKind::BookAudited);
  EXPECT_EQ(history[0].outcome, QStringLiteral("pass"));
  EXPECT_EQ(history[1].kind, TEventKind::BookRecorded);
  const QJsonObject details = history[1].Details();
  EXPECT_EQ(details.value("pages").toInt(), 3);
  EXPECT_EQ(details.value("good").toInt(), 3);
  EXPECT_EQ(details.value("missed_rows").toArray(), (QJsonArray{5, 9}));
  EXPECT_EQ(details.value("head_statement").toString(), HeadStatement(office.Person(), kCode));
  EXPECT_EQ(details.value("document").toObject().value("sha256").toString(),
            values.value("001230045NM.bookinfo").sha256);
}

TEST_F(BookRecorderTest, AnEventThatCannotBeWrittenUndoesTheRecording) {
  SqlStatement(dm.handle(), "create trigger refuse before insert on BOOKLET_EVENT begin "
                            "select raise(abort, 'journal refused'); end")
      .exec();
  const TRecordResult result = Record();
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.message.contains(QStringLiteral("رویداد در تاریخچه دفتر ثبت نشد")));
  EXPECT_TRUE(result.message.contains(QStringLiteral("journal refused")));
  ExpectNothingRecorded();
}

TEST_F(BookRecorderTest, PagesAndFolderReachTheDiskBeforeTheCommit) {
  TRecordingSteps steps(office.save_path);
  bool committedEarly = false;
  steps.onStep = [&](const QString &) {
    // sqlite3_get_autocommit returns 0 while a transaction is open, so any other value during a
    // step means that the rows were not held back. The flag keeps a hit from any step.
    committedEarly = committedEarly || sqlite3_get_autocommit(dm.handle()) != 0;
  };
  TBookRecorder recorder(dm, office);
  // The steps have to be set before Record runs, or the notes would stay empty.
  recorder.UseDurableSteps(steps);
  const TRecordResult result = recorder.Record(pages, {5, 9}, prompts);
  ASSERT_TRUE(result.ok) << result.message.toStdString();
  EXPECT_FALSE(committedEarly) << "every step comes while the transaction is open";
  EXPECT_NE(sqlite3_get_autocommit(dm.handle()), 0) << "and the commit after them";
  // Relative to the save path, as the notes are. It hides the fixture member of the same name,
  // which holds the full path.
  const QString temp = QStringLiteral("00123/0045NM_temp/");
  QStringList expected;
  // Each page is flushed before it is renamed, so its new name cannot stand for content that is
  // still on its way to the disk.
  for (const auto &[from, to] :
       {std::pair{"IMG_1.jpg", "001230045N000.jpg"}, std::pair{"IMG_2.jpg", "001230045N001.jpg"},
        std::pair{"IMG_3.jpg", "001230045N001M.jpg"}})
    expected << "sync " + temp + from << "rename " + temp + from + " -> " + temp + to;
  // The temporary folder is flushed with its new file names, then renamed, and then the parent,
  // which holds the changed entry, and the folder itself are flushed. With the commit any earlier,
  // a power cut could leave rows whose files never reached the disk.
  expected << "sync 00123/0045NM_temp"
           << "rename 00123/0045NM_temp -> 00123/0045NM"
           << "sync-folder 00123"
           << "sync-folder 00123/0045NM";
  EXPECT_EQ(steps.notes, expected);
}

TEST_F(BookRecorderTest, ValuesThatCannotBeStoredUndoEverything) {
  // The trigger makes SQLite refuse each digest, so the recorder meets an ordinary failed insert.
  // The pages must then be back in temp and the archive folder gone.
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
  // The last page is the one removed, so the two before it show whether work already done is taken
  // back.
  ASSERT_TRUE(QFile::remove(QDir(temp).filePath("IMG_3.jpg")));
  const TRecordResult result = Record();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message,
            QStringLiteral("فایل مورد نظر وجود ندارد:\r") + QDir(temp).filePath("IMG_3.jpg"));
  EXPECT_EQ(Count("BOOKLET"), 0);
  EXPECT_EQ(QDir(temp).entryList(QDir::Files, QDir::Name), (QStringList{"IMG_1.jpg", "IMG_2.jpg"}));
}

TEST_F(BookRecorderTest, ExistingArchiveFolderIsRefusedAfterAllRenames) {
  // The folder in the way has a file of its own. The recorder may neither merge the book into it
  // nor empty it, which the last check on old.jpg shows.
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
  // The blocking folder lies in temp and travels with it into the archive, where the document
  // should be written. After the undo it is back in temp, still a folder.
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
  // One bad page of three is enough to refuse the whole book.
  pages[1].colorIsOk = 0;
  const QString refusal = QStringLiteral(
      "برخی از تصاویر دارای عمق رنگ یا اندازه مناسب نیستند!\rامکان ورود این دفتر به نرم افزار "
      "وجود ندارد.");
  EXPECT_EQ(TBookRecorder::RecordRefusal(pages), refusal);
  EXPECT_FALSE(Record().ok);
  EXPECT_EQ(prompts.messages, QStringList{refusal});
  ExpectNothingRecorded();

  // An empty list needs a refusal of its own, because a check that all pages are good also holds
  // when there are none.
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

namespace {

// A page of a reviewed book: the row it had when it was processed and the row it is
// recorded under.
struct TReviewedPage {
  const char *file;
  const char *processedRow;
  const char *recordedRow;
  const char *rowDuplicated;
};

struct TReviewCase {
  const char *name;
  std::vector<TReviewedPage> pages;
};

} // namespace

// Whatever the review did to the rows, each recorded page carries the text of its own
// row, and the delivered package passes the deep check page by page.
TEST_F(BookRecorderTest, EveryPageCarriesTheTextOfTheRowItIsRecordedUnder) {
  const std::vector<TReviewCase> cases = {
      {"a repeated shot deleted",
       {{"IMG_2.jpg", "001", "000", ""}, {"IMG_3.jpg", "002", "001", ""}}},
      {"missed rows entered",
       {{"IMG_1.jpg", "000", "000", ""},
        {"IMG_2.jpg", "001", "003", ""},
        {"IMG_3.jpg", "002", "004", ""}}},
      {"a row moved",
       {{"IMG_3.jpg", "002", "000", ""},
        {"IMG_1.jpg", "000", "001", ""},
        {"IMG_2.jpg", "001", "002", ""}}},
      {"double-sided numbering",
       {{"IMG_1.jpg", "000", "001", ""},
        {"IMG_2.jpg", "001", "003", ""},
        {"IMG_3.jpg", "002", "005", ""}}},
      {"a repeated row marked",
       {{"IMG_1.jpg", "000", "000", ""},
        {"IMG_2.jpg", "001", "001", ""},
        {"IMG_3.jpg", "002", "001", "M"}}},
  };
  // Only the books of this test in the office's folder.
  ASSERT_TRUE(QDir(temp).removeRecursively());
  int round = 0;
  for (const TReviewCase &reviewCase : cases) {
    SCOPED_TRACE(reviewCase.name);
    const TBookKey book{kCode, QStringLiteral("00%1").arg(50 + round++), "N", "M"};
    temp = book.TempFolderPath(office.save_path);
    ASSERT_TRUE(QDir().mkpath(temp));
    pages.clear();
    written.clear();
    for (const TReviewedPage &reviewed : reviewCase.pages) {
      TBookInfo page = Page(reviewed.file, reviewed.recordedRow, reviewed.rowDuplicated);
      page.book_number.setText(book.number);
      page.width = 16;
      page.height = 16;
      WriteProcessed(page, QString::fromLatin1(reviewed.processedRow));
      page.size_1 = written.value(page.file_name.text()).size();
      pages.push_back(page);
    }
    const TRecordResult result = TBookRecorder(dm, office).Record(pages, {}, prompts);
    ASSERT_TRUE(result.ok) << result.message.toStdString();

    const QDir folder(result.archiveFolder);
    for (const TBookInfo &page : pages) {
      const QString file =
          folder.filePath(book.PageFileName(page.page_number.text(), page.row_duplicated.text()));
      EXPECT_EQ(CarriedText(file),
                TIdentificationText::OfBatch(office.IdentificationPrefix(), page).Text())
          << file.toStdString();
      // Only the text changed: the same number of bytes, the pixels untouched.
      const QByteArray before = written.value(page.file_name.text());
      const QByteArray after = ReadFile(file);
      ASSERT_EQ(after.size(), before.size());
      int differing = 0;
      for (qsizetype k = 0; k < after.size(); ++k)
        differing += after[k] != before[k];
      EXPECT_LE(differing, 124) << "no more than the text's UTF-16 units";
    }
    EXPECT_EQ(TFixityAudit(dm).Run({kCode, {}, false}).FindingCount(), 0);

    const QString out = dir.filePath(QStringLiteral("out%1").arg(round));
    ASSERT_TRUE(QDir().mkpath(out));
    TRC4 packageKey;
    packageKey.SetKey(TKeys::Defaults().PackageKey);
    TPackageBuilder::BuildPackage(TPackageBuilder::PackageSources(result.archiveFolder),
                                  QDir(out).filePath(book.Stem() + QStringLiteral(".zip")),
                                  PackagePasswordOfStem(packageKey, book.Stem()));
    TPackageVerifier verifier(kCode, TKeys::Defaults());
    const TPackageDeepCheck deep(TKeys::Defaults(), 2);
    verifier.SetDeepCheck(&deep);
    const TVerifyResult verified = verifier.VerifyFolder(out);
    ASSERT_EQ(verified.verdicts.size(), 1);
    EXPECT_TRUE(verified.verdicts[0].ok()) << verified.verdicts[0].line.toStdString();
    EXPECT_EQ(verified.verdicts[0].pagesChecked, int(pages.size()));
    for (const TDeepFailure &failure : verified.verdicts[0].deepFailures)
      ADD_FAILURE() << failure.file.toStdString() << ": " << failure.detail.toStdString();
  }
}

// The text keeps what only the page knows: the day it was processed or replaced, and a
// replacement's form with the book's mark; the office and the row are the recording's.
TEST_F(BookRecorderTest, ARestampedPageKeepsItsDayAndForm) {
  TPageList reviewed;
  // Replaced in the review on another day, with the book's mark, then moved to row 002.
  TBookInfo moved = pages[0];
  moved.page_number.setText("002");
  const QByteArray stamp =
      Rc4().Encrypt(TIdentificationText::OfReplacement(office.IdentificationPrefix(),
                                                       {{kCode, "0045", "N", "M"}, "000", ""},
                                                       QDate(2024, 12, 17))
                        .Bytes());
  WriteFile(QDir(temp).filePath("IMG_1.jpg"), JpegBytes(FilledImage(16, 16, 10, 20, 30), 90,
                                                        TExifBlock().App1Payload(stamp, 16, 16)));
  // Processed for an office whose national ID was mended before the recording.
  WriteProcessed(pages[1], "001", TIdentificationText::OfficePrefix("11", kCode));
  const TRecordResult result =
      TBookRecorder(dm, office).Record({moved, pages[1], pages[2]}, {}, prompts);
  ASSERT_TRUE(result.ok) << result.message.toStdString();
  const QString prefix = office.IdentificationPrefix();
  EXPECT_EQ(CarriedText(QDir(archive).filePath("001230045N002.jpg")),
            prefix + "0045NM002" + SolarDateText(QDate(2024, 12, 17), QString(), true));
  EXPECT_EQ(CarriedText(QDir(archive).filePath("001230045N001.jpg")),
            prefix + "0045N001" + "14030925");
}

// A rewritten page reaches the disk under a part name and replaces the processed page,
// before it takes its page name and long before the commit.
TEST_F(BookRecorderTest, ARestampedPageIsOnTheDiskBeforeItIsRenamed) {
  WriteProcessed(pages[1], "004");
  TRecordingSteps steps(office.save_path);
  bool committedEarly = false;
  steps.onStep = [&](const QString &) {
    committedEarly = committedEarly || sqlite3_get_autocommit(dm.handle()) != 0;
  };
  TBookRecorder recorder(dm, office);
  recorder.UseDurableSteps(steps);
  ASSERT_TRUE(recorder.Record(pages, {}, prompts).ok);
  EXPECT_FALSE(committedEarly);
  const QString temp = QStringLiteral("00123/0045NM_temp/");
  const QStringList notes = steps.notes;
  const qsizetype own = notes.indexOf("sync " + temp + "IMG_2.jpg");
  ASSERT_GE(own, 3) << notes.join('\n').toStdString();
  EXPECT_TRUE(notes[own - 3].startsWith("sync " + temp + ".IMG_2.jpg."));
  EXPECT_TRUE(notes[own - 2].startsWith("rename " + temp + ".IMG_2.jpg."));
  EXPECT_TRUE(notes[own - 2].endsWith(" -> " + temp + "IMG_2.jpg"));
  EXPECT_EQ(notes[own - 1], "sync-folder 00123/0045NM_temp");
  EXPECT_EQ(notes.filter(".part").size(), 2) << "the other pages are not rewritten";
}

// A processed file that is not the image processor's JPEG cannot be given its row's text,
// and is not recorded as if it carried it.
TEST_F(BookRecorderTest, APageThatCannotCarryItsTextIsNotRecorded) {
  WriteFile(QDir(temp).filePath("IMG_2.jpg"), "not a picture");
  written["IMG_2.jpg"] = "not a picture";
  const TRecordResult result = Record();
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.message.contains(QDir::toNativeSeparators(QDir(temp).filePath("IMG_2.jpg"))))
      << result.message.toStdString();
  ExpectNothingRecorded();
}
