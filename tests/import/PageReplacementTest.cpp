#include "catalogue/TBookJournal.h"
#include "catalogue/TFixity.h"
#include "catalogue/TFixityAudit.h"
#include "catalogue/TdmNotary.h"
#include "core/BookKey.h"
#include "core/FileDigest.h"
#include "imaging/TestImages.h"
#include "import/TPageReplacement.h"
#include "packages/BookInfoDocument.h"
#include "packages/BookInfoReader.h"
#include "support/PageImages.h"
#include "support/PageRecords.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kCode = QStringLiteral("00123");
const QString kUnsuitable = QStringLiteral("تصویر انتخاب شده دارای سایز و عمق رنگ مناسب نیست!");

// Returns the name so that a call can stand inside another one. EXPECT is used because a fatal
// ASSERT cannot return from a function that has a result.
QString WritePage(const QString &fileName, int width, bool colour = true) {
  EXPECT_TRUE(WriteStrokedPage(fileName, width, 300, colour));
  return fileName;
}

class PageReplacementTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    office.code = kCode;
    office.save_path = dir.filePath(QStringLiteral("archive"));
    office.nin = QStringLiteral("0012345679");
  }

  // A page in memory is addressed by its position, here 1, the second of the two. A recorded page
  // gets -1 and is found by the book key, the row number and the repeat mark.
  TSwapPage Page(TSwapFrom from, const QString &row, const QString &rowDuplicated) const {
    return {from, {{kCode, "0045", "N", "M"}, row, rowDuplicated}, from == sfMemory ? 1 : -1};
  }

  // Members are destroyed in reverse order, so dm goes before the temporary folder it was opened
  // with is removed.
  QTemporaryDir dir;
  TdmNotary dm{TKeys::Defaults()};
  TOffice office;
};

// The book being imported: two processed pages in the temporary folder.
class MemoryReplacement : public PageReplacementTest {
protected:
  void SetUp() override {
    // The base step must come first, because the temporary folder's path is built from the
    // save_path it sets.
    PageReplacementTest::SetUp();
    temp = TBookKey{kCode, "0045", "N", "M"}.TempFolderPath(office.save_path);
    ASSERT_TRUE(QDir().mkpath(temp));
    pages.resize(2);
    for (int i = 0; i < 2; ++i) {
      pages[i].file_name.setText(QStringLiteral("IMG_%1.png").arg(i));
      pages[i].CameraModel.setText("Canon,EOS 5D");
      pages[i].originalDateTime.setText("2024:01:02 10:00:00");
      pages[i].width = 3000;
      // A status of 3 to begin with lets the tests tell an accepted image, which must move the
      // page off 3, from a refused one, which must not.
      pages[i].status = 3;
      QFile file(QDir(temp).filePath(pages[i].file_name.text()));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      // The short text tells later whether the file was overwritten. The file is closed, and so
      // written out, when it leaves scope at the end of the round.
      file.write("old");
    }
  }

  QString temp;
  TPageList pages;
};

// A recorded book with two rows of the same number, one marked repeated, and its
// book information document.
class RecordedReplacement : public PageReplacementTest {
protected:
  void SetUp() override {
    PageReplacementTest::SetUp();
    ASSERT_TRUE(dm.CreateNotary(kCode, "0012345679", QStringLiteral("علی رضایی"), office.save_path,
                                5, QStringLiteral("یک")));
    ASSERT_TRUE(dm.CreateBook({kCode, "0045", "N", "M"}, "14030101", 2, 1, 1, false, {}));
    folder = TBookKey{kCode, "0045", "N", "M"}.FolderPath(office.save_path);
    ASSERT_TRUE(QDir().mkpath(folder));
    // Both rows carry the number 001 and differ only in the mark, so a replacement that ignored
    // the mark would hit the wrong row or both.
    for (const char *mark : {"", "M"}) {
      TBookInfo bi = PageRecord("0045", "N", "001", "M", QString::fromLatin1(mark));
      bi.width = 6000;
      bi.status = 1;
      ASSERT_TRUE(dm.CreatePage(kCode, bi));
      // The key is built with an empty fourth part here, so the book's own mark M stays out of the
      // page file's name: 00123, 0045, N and 001 give 001230045N001.jpg, and the marked row gives
      // 001230045N001M.jpg.
      QFile file(QDir(folder).filePath(TBookKey{kCode, "0045", "N", {}}.PageFileName("001", mark)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray("archived ") + mark);
    }
    // The document is written last, because it is made from the catalogue rows created above.
    document = WriteBookInfoDocument(dm, folder, {kCode, "0045", "N", "M"});
  }

  // Row 0 is the page without the mark and row 1 the one marked M, in the order the rows were
  // created.
  int32_t Width(int row) { return dm.LoadBookPages({kCode, "0045", "N", "M"}).at(row).Width; }
  QStringList Files() const {
    // QDir::Files leaves folders out, so the folder ending in _old.jpg that some tests create is
    // not counted, although its name passes the filter.
    return QDir(folder).entryList(QDir::Files, QDir::Name).filter(QStringLiteral(".jpg"));
  }

  QString folder;
  QString document;
  // Stands for the pages in memory, which a recorded book does not have.
  TPageList none;
};

} // namespace

TEST_F(MemoryReplacement, AcceptedImageReplacesTheProcessedPageAndItsRecord) {
  const QString image = WritePage(dir.filePath("new.png"), 5001);
  // A book being imported is not in the catalogue yet, so the replacement works without one.
  const TSwapResult result = TPageReplacement(nullptr, office, TKeys::Defaults())
                                 .Replace(Page(sfMemory, "001", ""), image, pages);
  ASSERT_TRUE(result.isOk) << result.message.toStdString();
  const TBookInfo &record = pages[1];
  EXPECT_EQ(record.width, 5001);
  EXPECT_EQ(record.sizeIsOk, 1);
  EXPECT_EQ(record.colorIsOk, 1);
  EXPECT_NE(record.status, 3);
  // The drawn image is not the source of these values: they are the ones SetUp gave the page, and
  // they must outlive the replacement.
  EXPECT_EQ(record.CameraModel.text(), QStringLiteral("Canon,EOS 5D"));
  EXPECT_EQ(record.originalDateTime.text(), QStringLiteral("2024:01:02 10:00:00"));
  // The file keeps its name ending in .png although its content becomes a JPEG, which begins with
  // the bytes FF D8.
  const QByteArray written = ReadFile(QDir(temp).filePath("IMG_1.png"));
  EXPECT_TRUE(written.startsWith("\xFF\xD8")) << "the processed page is a JPEG";
  EXPECT_EQ(record.size_1, written.size());
  EXPECT_EQ(ReadFile(QDir(temp).filePath("IMG_0.png")), "old");
  EXPECT_EQ(pages[0].width, 3000);
}

TEST_F(MemoryReplacement, ImageExactlyTheMinimumWidthIsRefusedButKept) {
  const QString image = WritePage(dir.filePath("new.png"), 5000);
  const TSwapResult result = TPageReplacement(nullptr, office, TKeys::Defaults())
                                 .Replace(Page(sfMemory, "001", ""), image, pages);
  EXPECT_FALSE(result.isOk);
  // The refusal names the row and the chosen file.
  EXPECT_EQ(result.message,
            kUnsuitable + QStringLiteral("\rردیف 001، فایل ") + QDir::toNativeSeparators(image));
  // The page carries the unsuitable image, so the book cannot be recorded until it is
  // replaced again.
  EXPECT_EQ(pages[1].width, 5000);
  EXPECT_EQ(pages[1].sizeIsOk, 0);
  EXPECT_EQ(pages[1].status, 3);
  EXPECT_TRUE(ReadFile(QDir(temp).filePath("IMG_1.png")).startsWith("\xFF\xD8"));
}

TEST_F(MemoryReplacement, UnreadableImageChangesNothing) {
  QFile broken(dir.filePath("broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not an image");
  // Closing writes the text to disk before the replacement opens the file by name.
  broken.close();
  const TSwapResult result = TPageReplacement(nullptr, office, TKeys::Defaults())
                                 .Replace(Page(sfMemory, "001", ""), broken.fileName(), pages);
  EXPECT_FALSE(result.isOk);
  EXPECT_FALSE(result.message.isEmpty());
  EXPECT_EQ(pages[1].width, 3000);
  EXPECT_EQ(ReadFile(QDir(temp).filePath("IMG_1.png")), "old");
}

// The verdict of a chosen image is known before it is taken, by the rule of the place the
// page lives in, and judging it changes nothing.
TEST_F(MemoryReplacement, ACandidateIsJudgedBeforeItIsTaken) {
  const TPageReplacement replacement(nullptr, office, TKeys::Defaults());
  const QString narrow = WritePage(dir.filePath("narrow.png"), 5000);
  const QString wide = WritePage(dir.filePath("wide.png"), 5001);
  const QString grey = WritePage(dir.filePath("grey.png"), 5200, false);
  QFile broken(dir.filePath("broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not an image");
  broken.close();
  struct Case {
    TSwapFrom from;
    QString image;
    bool acceptable;
    QString caption;
  };
  const Case cases[] = {
      {sfMemory, wide, true, {}},
      {sfMemory, narrow, false, QStringLiteral("اندازه طول و عرض تصویر کم است")},
      {sfDB, narrow, true, {}}, // a recorded page takes an image of exactly the minimum width
      {sfMemory, grey, false, QStringLiteral("تصویر رنگی نیست")},
      {sfDB, grey, false, QStringLiteral("تصویر رنگی نیست")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.image.toStdString() + (c.from == sfDB ? " recorded" : " imported"));
    const TSwapPage page = Page(c.from, "001", "");
    const TCandidateVerdict verdict = replacement.Assess(page, c.image);
    EXPECT_TRUE(verdict.read);
    EXPECT_EQ(verdict.acceptable, c.acceptable);
    EXPECT_EQ(verdict.status == 3, !c.acceptable);
    EXPECT_TRUE(verdict.caption.contains(QStringLiteral("دی پی آی حدودی")));
    if (!c.acceptable) {
      EXPECT_TRUE(verdict.caption.startsWith(c.caption)) << verdict.caption.toStdString();
      EXPECT_EQ(verdict.message, TPageReplacement::UnsuitableText(page, c.image));
      EXPECT_TRUE(verdict.message.contains(QStringLiteral("ردیف 001")));
    } else {
      EXPECT_TRUE(verdict.message.isEmpty());
    }
  }
  const TCandidateVerdict unread = replacement.Assess(Page(sfMemory, "001", ""), broken.fileName());
  EXPECT_FALSE(unread.read);
  EXPECT_FALSE(unread.acceptable);
  EXPECT_FALSE(unread.message.isEmpty());
  EXPECT_EQ(pages[1].width, 3000);
  EXPECT_EQ(ReadFile(QDir(temp).filePath("IMG_1.png")), "old");
  EXPECT_EQ(QDir(temp).entryList(QDir::Files).size(), 2);
}

TEST_F(RecordedReplacement, AcceptedImageReplacesOnlyTheMarkedRow) {
  const QString image = WritePage(dir.filePath("new.png"), 5001);
  const TSwapResult result =
      TPageReplacement(&dm, office, TKeys::Defaults()).Replace(Page(sfDB, "001", "M"), image, none);
  ASSERT_TRUE(result.isOk) << result.message.toStdString();
  EXPECT_EQ(Width(0), 6000) << "the row without the mark keeps its values";
  EXPECT_EQ(Width(1), 5001);
  EXPECT_EQ(Files(), (QStringList{"001230045N001.jpg", "001230045N001M.jpg"}));
  EXPECT_EQ(ReadFile(QDir(folder).filePath("001230045N001.jpg")), "archived ");
  EXPECT_TRUE(ReadFile(QDir(folder).filePath("001230045N001M.jpg")).startsWith("\xFF\xD8"));
}

TEST_F(RecordedReplacement, AcceptedImageUpdatesTheStoredValue) {
  const TBookKey book{kCode, "0045", "N", "M"};
  dm.InTransaction([&] {
    TFixity(dm).StoreBook(book, folder, {"001230045N001.jpg", "001230045N001M.jpg"});
  });
  const TFixityValue before = TFixity(dm).BookValues(book).value("001230045N001M.jpg");
  const QString image = WritePage(dir.filePath("new.png"), 5001);
  ASSERT_TRUE(TPageReplacement(&dm, office, TKeys::Defaults())
                  .Replace(Page(sfDB, "001", "M"), image, none)
                  .isOk);
  const QHash<QString, TFixityValue> after = TFixity(dm).BookValues(book);
  const TFileDigest digest = DigestFile(QDir(folder).filePath("001230045N001M.jpg"));
  EXPECT_NE(after.value("001230045N001M.jpg").sha256, before.sha256);
  EXPECT_EQ(after.value("001230045N001M.jpg").sha256, digest.sha256);
  EXPECT_EQ(after.value("001230045N001M.jpg").file_size, digest.size);
  EXPECT_EQ(after.value("001230045N001.jpg").sha256,
            DigestFile(QDir(folder).filePath("001230045N001.jpg")).sha256);

  // The book's history tells of the row, the file it had and the one it has, with their verdicts.
  QVector<TBookEvent> history = TBookJournal(dm).History(kCode, &book);
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0].kind, TEventKind::PageReplaced);
  const QJsonObject details = history[0].Details();
  EXPECT_EQ(details.value("row").toString(), QStringLiteral("001"));
  EXPECT_EQ(details.value("row_duplicated").toString(), QStringLiteral("M"));
  const QJsonObject old = details.value("old").toObject();
  const QJsonObject now = details.value("new").toObject();
  EXPECT_EQ(old.value("sha256").toString(), before.sha256);
  EXPECT_EQ(old.value("size").toInteger(), before.file_size);
  EXPECT_EQ(old.value("quality").toInt(), 1);
  EXPECT_EQ(now.value("sha256").toString(), digest.sha256);
  EXPECT_EQ(now.value("size").toInteger(), digest.size);
  EXPECT_EQ(now.value("quality").toInt(), dm.LoadBookPages(book).at(1).quality_status);
  EXPECT_EQ(now.value("light").toInt(), dm.LoadBookPages(book).at(1).light_status);

  // A replacement that fails keeps the value of the file that stays.
  ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("001230045N001M_old.jpg/x")));
  EXPECT_FALSE(TPageReplacement(&dm, office, TKeys::Defaults())
                   .Replace(Page(sfDB, "001", "M"), WritePage(dir.filePath("b.png"), 5002), none)
                   .isOk);
  EXPECT_EQ(TFixity(dm).BookValues(book).value("001230045N001M.jpg").sha256, digest.sha256);
  EXPECT_EQ(TBookJournal(dm).History(kCode, &book).size(), 1) << "no event of a failed replacement";
}

// The replaced page's row of the document takes the new photograph's measures, size and
// verdict, in the same transaction as the catalogue row; every other line stays as it was
// recorded (here the book's exported mark, set since, does not reach it). The book then
// audits clean.
TEST_F(RecordedReplacement, AcceptedImageRewritesItsRowOfTheDocument) {
  const TBookKey book{kCode, "0045", "N", "M"};
  const QString documentName = QFileInfo(document).fileName();
  dm.InTransaction([&] {
    // The document is stored beside the two page files, which makes three files for the audit at
    // the end.
    TFixity(dm).StoreBook(book, folder, {"001230045N001.jpg", "001230045N001M.jpg", documentName});
  });
  // Set after the document was written, so a document made afresh from the catalogue would differ
  // in its book line as well. The comparison below would catch that.
  ASSERT_TRUE(dm.UpdateExportedFlag({kCode, "0045", "N", "M"}, "/out/001230045NM.zip"));
  const QStringList before = SplitBookInfoLines(ReadFile(document));
  ASSERT_EQ(before.size(), 7) << "office, &&&, book, &&&, two pages, &&&";

  const QString image = WritePage(dir.filePath("new.png"), 5001);
  const TSwapResult result =
      TPageReplacement(&dm, office, TKeys::Defaults()).Replace(Page(sfDB, "001", "M"), image, none);
  ASSERT_TRUE(result.isOk) << result.message.toStdString();

  const TPageRow row = dm.LoadBookPages({kCode, "0045", "N", "M"}).at(1);
  const QString pageFile = QDir(folder).filePath("001230045N001M.jpg");
  EXPECT_EQ(row.Width, 5001);
  EXPECT_EQ(row.file_size_1, QFileInfo(pageFile).size());
  const QStringList after = SplitBookInfoLines(ReadFile(document));
  ASSERT_EQ(after.size(), before.size());
  for (int i = 0; i < after.size(); ++i) {
    // Counted from 0 the lines are office, mark, book, mark, unmarked page, marked page, mark, so
    // 5 is the row for 001 with M.
    if (i == 5) {
      EXPECT_NE(after[i], before[i]) << "the replaced row";
    } else {
      EXPECT_EQ(after[i], before[i]) << "line " << i;
    }
  }
  // The lines are enciphered, so the new values are checked by reading the document back and
  // comparing its texts with the catalogue row.
  const TBookInfoDocument read = ReadBookInfoFile(document, TKeys::Defaults());
  ASSERT_EQ(read.pages.size(), 2);
  EXPECT_EQ(read.pages[1].row_duplicated, QStringLiteral("M"));
  EXPECT_EQ(read.pages[1].Width, QString::number(row.Width));
  EXPECT_EQ(read.pages[1].Height, QString::number(row.Height));
  EXPECT_EQ(read.pages[1].quality_status, QString::number(row.quality_status));
  EXPECT_EQ(read.pages[1].import_date, row.import_date);
  EXPECT_EQ(read.pages[0].Width, QStringLiteral("6000"));
  // Hidden files are listed too, so a file set aside under a dotted name would also be noticed.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{"001230045N001.jpg", "001230045N001M.jpg", documentName}))
      << "nothing kept aside is left";

  const TAuditResult audit = TFixityAudit(dm).Run({kCode, {}, false});
  for (const TAuditFinding &finding : audit.findings)
    ADD_FAILURE() << finding.Text().toStdString();
  EXPECT_EQ(audit.files, 3);

  // A document changed since it was recorded is not rewritten as if it were sound.
  QFile changed(document);
  ASSERT_TRUE(changed.open(QIODevice::Append));
  // One more mark at the end leaves the document readable, so the refusal has to come from the
  // changed bytes and not from a reading error.
  changed.write("&&&\r\n");
  changed.close();
  const QByteArray changedBytes = ReadFile(document);
  // The unmarked row is used this time because it still has its first width and content, which
  // makes an unwanted change visible.
  const TSwapResult refused =
      TPageReplacement(&dm, office, TKeys::Defaults()).Replace(Page(sfDB, "001", ""), image, none);
  EXPECT_FALSE(refused.isOk);
  EXPECT_TRUE(refused.message.endsWith(documentName + QStringLiteral(" پس از ثبت تغییر کرده است")))
      << refused.message.toStdString();
  EXPECT_EQ(ReadFile(document), changedBytes);
  EXPECT_EQ(Width(0), 6000);
  EXPECT_EQ(ReadFile(QDir(folder).filePath("001230045N001.jpg")), "archived ");
}

TEST_F(RecordedReplacement, GreyImageIsRefusedAndItsTemporaryFileRemoved) {
  const QString image = WritePage(dir.filePath("grey.png"), 5200, false);
  const TSwapResult result =
      TPageReplacement(&dm, office, TKeys::Defaults()).Replace(Page(sfDB, "001", ""), image, none);
  EXPECT_FALSE(result.isOk);
  EXPECT_EQ(result.message,
            kUnsuitable + QStringLiteral("\rردیف 001، فایل ") + QDir::toNativeSeparators(image));
  EXPECT_EQ(Width(0), 6000);
  EXPECT_EQ(Files(), (QStringList{"001230045N001.jpg", "001230045N001M.jpg"}));
  EXPECT_EQ(ReadFile(QDir(folder).filePath("001230045N001.jpg")), "archived ");
}

TEST_F(RecordedReplacement, FailedRenameLeavesRowAndFileAsTheyWere) {
  // A folder where the old file would be set aside makes the file swap fail after the
  // row has been updated in the transaction.
  ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("001230045N001M_old.jpg/x")));
  const QByteArray recorded = ReadFile(document);
  const QString image = WritePage(dir.filePath("new.png"), 5001);
  const TSwapResult result =
      TPageReplacement(&dm, office, TKeys::Defaults()).Replace(Page(sfDB, "001", "M"), image, none);
  EXPECT_FALSE(result.isOk);
  EXPECT_TRUE(result.message.startsWith(QStringLiteral("امکان جایگزینی فایل تصویر وجود ندارد!")))
      << result.message.toStdString();
  EXPECT_EQ(Width(1), 6000) << "the row still describes the archived file";
  EXPECT_EQ(ReadFile(QDir(folder).filePath("001230045N001M.jpg")), "archived M");
  EXPECT_EQ(Files(), (QStringList{"001230045N001.jpg", "001230045N001M.jpg"}));
  EXPECT_EQ(ReadFile(document), recorded);

  // A document that cannot be written leaves everything as it was, the page file too.
  ASSERT_TRUE(QDir(QDir(folder).filePath("001230045N001M_old.jpg")).removeRecursively());
  ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("001230045NM_old.bookinfo/x")));
  EXPECT_FALSE(TPageReplacement(&dm, office, TKeys::Defaults())
                   .Replace(Page(sfDB, "001", "M"), image, none)
                   .isOk);
  EXPECT_EQ(Width(1), 6000);
  EXPECT_EQ(ReadFile(QDir(folder).filePath("001230045N001M.jpg")), "archived M");
  EXPECT_EQ(ReadFile(document), recorded);
  ASSERT_TRUE(QDir(QDir(folder).filePath("001230045NM_old.bookinfo")).removeRecursively());

  const TBookKey book{kCode, "0045", "N", "M"};
  EXPECT_TRUE(TBookJournal(dm).History(kCode, &book).isEmpty()) << "failures are told of by nobody";

  // Once the obstacle is gone the same replacement goes through.
  EXPECT_TRUE(TPageReplacement(&dm, office, TKeys::Defaults())
                  .Replace(Page(sfDB, "001", "M"), image, none)
                  .isOk);
  EXPECT_EQ(Width(1), 5001);
  EXPECT_EQ(TBookJournal(dm).History(kCode, &book).size(), 1);
}

// The package of an exported book holds the old image: an accepted replacement lists the
// book as not exported, in the replacement's own transaction; a refused or failed one
// leaves the mark as it was.
TEST_F(RecordedReplacement, AReplacedPageLeavesTheBookToBeExportedAgain) {
  const TBookKey book{kCode, "0045", "N", "M"};
  ASSERT_TRUE(dm.UpdateExportedFlag(book, "/out/001230045NM.zip"));
  TPageReplacement replacement(&dm, office, TKeys::Defaults());
  EXPECT_TRUE(replacement.MakesPackageStale(Page(sfDB, "001", "M")));
  EXPECT_FALSE(replacement.MakesPackageStale(Page(sfMemory, "001", "M")));
  EXPECT_EQ(TPageReplacement::StalePackageQuestion(Page(sfDB, "001", "M")),
            QStringLiteral("فایل ارسال دفتر 0045NM قبلاً ساخته شده است.\rپس از جابجایی این "
                           "تصویر، فایل ارسال این دفتر باید دوباره ساخته شود.\rآیا تصویر جابجا "
                           "شود؟"));

  EXPECT_FALSE(
      replacement
          .Replace(Page(sfDB, "001", "M"), WritePage(dir.filePath("g.png"), 5200, false), none)
          .isOk);
  EXPECT_TRUE(dm.IsExported(book)) << "refused";
  ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("001230045N001M_old.jpg/x")));
  const QString image = WritePage(dir.filePath("new.png"), 5001);
  EXPECT_FALSE(replacement.Replace(Page(sfDB, "001", "M"), image, none).isOk);
  EXPECT_TRUE(dm.IsExported(book)) << "failed: rolled back with the page row";
  ASSERT_TRUE(QDir(QDir(folder).filePath("001230045N001M_old.jpg")).removeRecursively());

  ASSERT_TRUE(replacement.Replace(Page(sfDB, "001", "M"), image, none).isOk);
  EXPECT_FALSE(dm.IsExported(book));
  EXPECT_FALSE(replacement.MakesPackageStale(Page(sfDB, "001", "M")));
  const TExportList waiting = dm.GetExportBookList(kCode, false);
  ASSERT_EQ(waiting.size(), 1);
  EXPECT_EQ(waiting[0].key, book) << "offered for export again";
  EXPECT_EQ(dm.LoadBook(kCode).at(0).export_file, QStringLiteral("001230045NM.zip"))
      << "the package built last is still named";
}
