#include "catalogue/ArchiveLayout.h"
#include "catalogue/SqlStatement.h"
#include "catalogue/TBookRemoval.h"
#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "support/PageRecords.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {
const QString kCode = QStringLiteral("00123");
// Ends in a line break because the cause is appended after it.
const QString kRefused = QStringLiteral("امکان حذف این دفتر وجود ندارد!\r");

class BookRemovalTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    archive = dir.filePath(QStringLiteral("archive"));
  }

  // A recorded book of one page; on disk, its folder holds the page and a subfolder.
  void AddBook(const TBookKey &book, bool onDisk = true) {
    // Leaves three rows: the book, one missed row and one page, the 3 that Rows reports for an
    // untouched book. An assertion failing here only ends this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(dm.CreateBook(book, QStringLiteral("14030215"), 1, 1, 1, false, {4}));
    ASSERT_TRUE(dm.CreatePage(kCode, PageRecord(book.number, book.type, "001", book.duplicate)));
    if (!onDisk)
      return;
    const QString folder = Folder(book);
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/looks")));
    QFile page(folder + QStringLiteral("/001230045N001.jpg"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("page");
  }

  QString Folder(const TBookKey &book) const { return book.FolderPath(archive); }

  // The parameter ?1 is bound once and used in all three counts. The mark alone is enough to tell
  // the books apart, as they share code, number and type.
  int Rows(const TBookKey &book) {
    SqlStatement q(dm.handle(), "select (select count(*) from BOOKLET where book_duplicated = ?1) "
                                "+ (select count(*) from BOOKLET_PAGE where book_duplicated = ?1) "
                                "+ (select count(*) from BOOKLET_MISSED_ROWS where "
                                "book_duplicated = ?1)");
    q.bind(1, book.duplicate);
    q.step();
    return static_cast<int>(q.integer(0));
  }

  // What the office's code folder holds.
  QStringList CodeFolder() const {
    // A missing folder gives an empty list, just like an empty one.
    return QDir(archive + QStringLiteral("/") + kCode)
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
  }

  QTemporaryDir dir;
  QString archive;
  TdmNotary dm{TKeys::Defaults()};
  const TBookKey book{kCode, QStringLiteral("0045"), QStringLiteral("N"), QString()};
  const TBookKey repeated{kCode, QStringLiteral("0045"), QStringLiteral("N"), QStringLiteral("M")};
};
} // namespace

TEST_F(BookRemovalTest, RowsAndFolderGoTogetherAndTheRepeatedBookStays) {
  ASSERT_NO_FATAL_FAILURE(AddBook(book));
  ASSERT_NO_FATAL_FAILURE(AddBook(repeated));
  // The question names what goes: the book, its images and a package already built.
  const QVector<TBookRow> rows = dm.LoadBook(kCode);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(TBookRemoval::Question(rows[1]),
            QStringLiteral("آیا از حذف مجلد زیر اطمینان دارید؟\r0045NM\rتعداد تصاویر این دفتر: "
                           "1\rدر صورت تأیید کلیه فایلهای تصویر مربوط به این دفتر نیز حذف خواهد "
                           "شد!"));
  ASSERT_TRUE(dm.UpdateExportedFlag(repeated, QStringLiteral("/out/001230045NM.zip")));
  EXPECT_EQ(TBookRemoval::Question(dm.LoadBook(kCode)[1]),
            QStringLiteral("آیا از حذف مجلد زیر اطمینان دارید؟\r0045NM\rتعداد تصاویر این دفتر: "
                           "1\rفایل ارسال این دفتر قبلاً ساخته شده است!\rدر صورت تأیید کلیه "
                           "فایلهای تصویر مربوط به این دفتر نیز حذف خواهد شد!"));

  const TRemovalResult result = TBookRemoval(dm, archive).Remove(book);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.message, QStringLiteral("حذف دفتر انجام شد!"));
  EXPECT_TRUE(result.leftover.isEmpty());
  EXPECT_EQ(Rows(book), 0);
  EXPECT_EQ(Rows(repeated), 3);
  EXPECT_EQ(CodeFolder(), QStringList{"0045NM"}) << "nothing left beside the other book";
}

TEST_F(BookRemovalTest, BookWithoutItsFolderLosesItsRows) {
  ASSERT_NO_FATAL_FAILURE(AddBook(book, false));
  const TRemovalResult result = TBookRemoval(dm, archive).Remove(book);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(Rows(book), 0);
  // The archive folder never existed in this case, and the removal must not create it.
  EXPECT_FALSE(QFileInfo::exists(archive));
}

TEST_F(BookRemovalTest, RowsThatCannotBeDeletedKeepTheFolderWhereItWas) {
  ASSERT_NO_FATAL_FAILURE(AddBook(book));
  // The trigger makes SQLite reject the deletion of pages with this text, after the book row has
  // already been deleted, so a proper rollback is needed to get back to three rows.
  SqlStatement(dm.handle(), "create trigger refuse_pages before delete on BOOKLET_PAGE "
                            "begin select raise(abort, 'pages are kept'); end")
      .exec();
  const TRemovalResult result = TBookRemoval(dm, archive).Remove(book);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.message.startsWith(kRefused)) << result.message.toStdString();
  EXPECT_TRUE(result.message.contains(QStringLiteral("pages are kept")));
  EXPECT_EQ(Rows(book), 3) << "the book row deleted before the pages is back";
  // The folder is back under its own name, with no moved copy beside it.
  EXPECT_EQ(CodeFolder(), QStringList{"0045N"});
  EXPECT_EQ(QDir(Folder(book)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{"001230045N001.jpg", "looks"}));

  // Nothing of the failed attempt stands in the way once the trigger is gone.
  SqlStatement(dm.handle(), "drop trigger refuse_pages").exec();
  EXPECT_TRUE(TBookRemoval(dm, archive).Remove(book).ok) << "a second try succeeds";
  EXPECT_EQ(Rows(book), 0);
  EXPECT_TRUE(CodeFolder().isEmpty());
}

// The folder is moved aside before any row is deleted; when it cannot be (here its new
// name would be longer than the system allows a path), nothing is deleted.
TEST_F(BookRemovalTest, FolderThatCannotBeMovedKeepsTheRows) {
  // No folder under the usual archive; it is made below, under the long office path.
  ASSERT_NO_FATAL_FAILURE(AddBook(book, false));
  // The book folder's path ends a few characters short of the longest path there is.
  constexpr qsizetype kLongestPath = 4095;
  // 4095 - 5 = 4090: short enough to create the folder, too long for a name with more than a few
  // characters added.
  constexpr qsizetype kBookFolderPath = kLongestPath - 5;
  const qsizetype bookPart = QStringLiteral("/00123/0045N").size();
  QString office = dir.path();
  // Adds folders of up to 200 letters, within the usual limit of 255 for one name. The book's part
  // takes 12 characters, so the last folder is cut to bring the total to 4090; the slack of 3 ends
  // the loop when no further folder would fit, leaving 4087 to 4090.
  while (office.size() + bookPart < kBookFolderPath - 3)
    office += QLatin1Char('/') +
              QString(std::clamp<qsizetype>(kBookFolderPath - bookPart - office.size() - 1, 1, 200),
                      QLatin1Char('d'));
  const QString folder = TBookKey{kCode, book.number, book.type, {}}.FolderPath(office);
  ASSERT_LE(folder.size(), kLongestPath);
  ASSERT_TRUE(QDir().mkpath(folder));

  const TRemovalResult result = TBookRemoval(dm, office).Remove(book);
  EXPECT_FALSE(result.ok);
  // The message names the folder that could not be moved, in the separators of the platform.
  EXPECT_EQ(result.message, kRefused + QStringLiteral("فولدر این دفتر قابل جابجایی نیست:\r") +
                                QDir::toNativeSeparators(folder));
  EXPECT_EQ(Rows(book), 3);
  EXPECT_TRUE(QFileInfo(folder).isDir());
}
