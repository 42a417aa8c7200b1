#include "UiTestSupport.h"
#include "catalogue/TBookJournal.h"
#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "core/BookKey.h"
#include "core/KavoGlobal.h"
#include "packages/BookInfoDocument.h"
#include "support/Controls.h"
#include "support/PageImages.h"
#include "support/PageRecords.h"
#include "support/TestCatalogue.h"
#include "ui/AppContext.h"
#include "ui/CustomDialogs.h"
#include "ui/GridModels.h"
#include "ui/TImageView.h"
#include "ui/TfrmAddBook.h"
#include "ui/TfrmAudit.h"
#include "ui/TfrmBookHistory.h"
#include "ui/TfrmDashboard.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmNotaryList.h"
#include "ui/TfrmSwapImage.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {
// The record is filled by hand and not read from a picture, so width has to match the JPEG written
// for the page; the height of 300 is repeated in WriteJpeg. A size_1 of 2048 is what the window
// later shows as 2 KB, whatever the real file's size.
TBookInfo Page(const char *number, int quality, int width) {
  TBookInfo bi = PageRecord("0045", "N", QLatin1String(number));
  bi.create_date.setText(QStringLiteral("14030101"));
  bi.ext.setText(QStringLiteral("jpg"));
  bi.CameraModel.setText(QStringLiteral("Canon,EOS"));
  bi.status = quality;
  bi.quality_status = quality;
  bi.width = width;
  bi.height = 300;
  bi.color_depth = 2;
  bi.size_1 = 2048;
  return bi;
}

// ASSERT_TRUE returns from the function it stands in, so a helper using it must return void.
void WriteJpeg(const QString &path, int width, Qt::GlobalColor color) {
  QImage image(width, 300, QImage::Format_RGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(path, "JPG"));
}
} // namespace

class BrowseBookTest : public ::testing::Test {
protected:
  void SetUp() override {
    archive = dir.filePath(QStringLiteral("archive"));
    ctx = std::make_unique<TAppContext>(dm, TAppPaths::For(dir.path()));
    ASSERT_TRUE(OpenTestCatalogue(dm, ctx->paths.MAIN_DB_FN));
    ASSERT_TRUE(
        dm.CreateNotary("00123", "0012345679", "Ali Rezaei", archive, 5, QStringLiteral("یک")));
    ASSERT_TRUE(dm.CreateBook({"00123", "0045", "N", ""}, "14030215", 3, 1, 3, false, {}));
    // Qualities 1, 3 and 2 put exactly one page under each of the three quality counters. Page 002
    // is 500 wide and the others 400, so a size tells which picture is on view.
    ASSERT_TRUE(dm.CreatePage("00123", Page("001", 1, 400)));
    ASSERT_TRUE(dm.CreatePage("00123", Page("002", 3, 500)));
    ASSERT_TRUE(dm.CreatePage("00123", Page("003", 2, 400)));
    bookFolder = TBookKey{"00123", "0045", "N", ""}.FolderPath(archive);
    ASSERT_TRUE(QDir().mkpath(bookFolder));
    WriteJpeg(QDir(bookFolder).filePath("001230045N001.jpg"), 400, Qt::red);
    WriteJpeg(QDir(bookFolder).filePath("001230045N002.jpg"), 500, Qt::blue);
    // Page 003 has no file.
    dm.CloseDatabase();

    // The records went in through the same dm that ctx hands to the window, so the window starts
    // from a closed catalogue that already holds its data.
    frm = std::make_unique<TfrmMain>(*ctx);
    // Replaced so that a request to terminate shows up as a failed test.
    frm->Terminate = [] { ADD_FAILURE() << "terminated"; };
    ASSERT_TRUE(frm->CreateStep());
    frm->resize(1200, 800);
    // Queued before show(), since the notary list comes up modally while the window starts. The
    // wait below runs the event loop until the choice has reached the window's label, for at most
    // 10 seconds.
    WhenModal<TfrmNotaryList>(
        [](TfrmNotaryList *list) { Control<QPushButton>(list, "BitBtn1")->click(); });
    frm->show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Control<QLabel>(frm, "lblNotaryCode")->text() == "00123"; }, 10000));
  }
  QTemporaryDir dir;
  QString archive;
  QString bookFolder;
  // ctx is built from dm and frm from *ctx. Members are destroyed in reverse order, so the window
  // goes first, then the context, then the catalogue, and the folder last.
  TdmNotary dm{TKeys::Defaults()};
  std::unique_ptr<TAppContext> ctx;
  std::unique_ptr<TfrmMain> frm;
};

TEST_F(BrowseBookTest, PageByPage) {
  ScriptedPrompts prompts;
  EXPECT_EQ(frm->bookModel()->rowCount(), 1);
  EXPECT_EQ(frm->pageModel()->rowCount(), 3);
  EXPECT_EQ(Control<QLabel>(frm, "lblFolderCount")->text(), QStringLiteral("1"));
  EXPECT_EQ(Control<QLabel>(frm, "lblFileCount")->text(), QStringLiteral("3"));
  EXPECT_EQ(Control<QLabel>(frm, "lblGood")->text(), QStringLiteral(" خوب 1"));
  EXPECT_EQ(Control<QLabel>(frm, "lblNotBad")->text(), QStringLiteral(" قابل قبول 1"));
  EXPECT_EQ(Control<QLabel>(frm, "lblBad")->text(), QStringLiteral(" نامناسب 1"));

  EXPECT_EQ(Control<QLabel>(frm, "pnlRowInfo")->text(),
            QStringLiteral("001230045N001 (2 KB)(400x300)"));
  EXPECT_EQ(Control<QLabel>(frm, "pnlStatus")->text(), QStringLiteral("کیفیت تصویر مناسب است"));
  EXPECT_EQ(Control<TImageView>(frm, "ieMain")->FullSize(), QSize(400, 300));

  Control<QTableView>(frm, "dbgPage")->setCurrentIndex(frm->pageModel()->index(1, 0));
  EXPECT_EQ(Control<QLabel>(frm, "pnlRowInfo")->text(),
            QStringLiteral("001230045N002 (2 KB)(500x300)"));
  EXPECT_EQ(Control<QLabel>(frm, "pnlStatus")->text(),
            QStringLiteral("اندازه طول و عرض تصویر کم است"));
  EXPECT_EQ(Control<TImageView>(frm, "ieMain")->FullSize(), QSize(500, 300));

  // A missing file still shows its description and verdict; the picture stays.
  Control<QTableView>(frm, "dbgPage")->setCurrentIndex(frm->pageModel()->index(2, 0));
  EXPECT_EQ(Control<QLabel>(frm, "pnlRowInfo")->text(),
            QStringLiteral("001230045N003 (2 KB)(400x300)"));
  EXPECT_EQ(Control<TImageView>(frm, "ieMain")->FullSize(), QSize(500, 300));

  Control<QPushButton>(frm, "btn3")->click();
  EXPECT_DOUBLE_EQ(Control<TImageView>(frm, "ieMain")->Zoom(), 100.0);
  EXPECT_EQ(Control<QLabel>(frm, "lblZoom")->text(), QStringLiteral("100%"));
  Control<QPushButton>(frm, "btn1")->click();
  EXPECT_DOUBLE_EQ(Control<TImageView>(frm, "ieMain")->Zoom(), 110.0);
  EXPECT_EQ(Control<QLabel>(frm, "lblZoom")->text(), QStringLiteral("110%"));
  // The book type's name stands beside its letter.
  EXPECT_EQ(frm->bookModel()->index(0, BookListModel::BookType).data().toString(),
            QStringLiteral("N - جاری-عادی"));
  // Shown whole, the longest type's name too, without a scroll bar across the list.
  auto *books = Control<QTableView>(frm, "dbgBook");
  EXPECT_GE(books->columnWidth(BookListModel::BookType),
            books->fontMetrics().horizontalAdvance(QStringLiteral("A - اتومبیل-عادی")) + 8);
  EXPECT_FALSE(books->horizontalScrollBar()->isVisible());
  EXPECT_EQ(Control<TImageView>(frm, "ieMain")->DecodedSize(), QSize(500, 300))
      << "decoded whole once the zoom needs it";

  WhenModal<TfrmDashboard>([](TfrmDashboard *d) {
    EXPECT_EQ(Control<QTableWidget>(d, "sgDashboard")->rowCount(), 1);
    EXPECT_EQ(Control<QTableWidget>(d, "sgDashboard")->item(0, 1)->text(), QStringLiteral("0045"));
    EXPECT_EQ(Control<QTableWidget>(d, "sgDashboard")->item(0, 5)->text(), QStringLiteral("1"));
    EXPECT_EQ(Control<QTableWidget>(d, "sgDashboard")->item(0, 8)->text(), QStringLiteral("خیر"))
        << "not exported, in words";
    EXPECT_TRUE(Control<QLabel>(d, "lblTotals")->text().startsWith(QStringLiteral("جمع: 1 دفتر")));
    Control<QPushButton>(d, "btnClose")->click();
  });
  Control<QPushButton>(frm, "btnDashboard")->click();
}

TEST_F(BrowseBookTest, DeletingABookAsksAndRemovesItsFolder) {
  ScriptedPrompts prompts;
  PromptScript::AnswerConfirm(TDialogAnswer::Cancel);
  Control<QPushButton>(frm, "btnDeleteNotary")->click();
  EXPECT_EQ(frm->bookModel()->rowCount(), 1);
  EXPECT_TRUE(QDir(bookFolder).exists());

  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  PromptScript::AnswerInfo();
  Control<QPushButton>(frm, "btnDeleteNotary")->click();
  EXPECT_EQ(ShownTexts()[0],
            QStringLiteral("آیا از حذف مجلد زیر اطمینان دارید؟\r0045N\rتعداد تصاویر این دفتر: "
                           "3\rدر صورت تأیید کلیه فایلهای تصویر مربوط به این دفتر نیز حذف خواهد "
                           "شد!"));
  EXPECT_EQ(PromptScript::ShownPrompts()[0].defaultAnswer, TDialogAnswer::No)
      << "Enter keeps the book";
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("حذف دفتر انجام شد!"));
  EXPECT_EQ(frm->bookModel()->rowCount(), 0);
  EXPECT_EQ(frm->pageModel()->rowCount(), 0);
  EXPECT_FALSE(QDir(bookFolder).exists());
  EXPECT_FALSE(Control<TImageView>(frm, "ieMain")->HasImage());
  // The deleted book's page counts are not left in the status bar.
  EXPECT_EQ(Control<QLabel>(frm, "lblGood")->text(), QStringLiteral(" خوب 0"));
  EXPECT_EQ(Control<QLabel>(frm, "lblBad")->text(), QStringLiteral(" نامناسب 0"));
}

TEST_F(BrowseBookTest, ReplacementAndImportOpenFromTheMainWindow) {
  ScriptedPrompts prompts;
  Control<QTableView>(frm, "dbgPage")->setCurrentIndex(frm->pageModel()->index(1, 0));
  WhenModal<TfrmSwapImage>([](TfrmSwapImage *s) {
    // The form takes its page from the selected row: index 1 in the list is page 002 of book 0045.
    EXPECT_EQ(s->page.swapFrom, sfDB);
    EXPECT_EQ(s->page.key.book.number, QStringLiteral("0045"));
    EXPECT_EQ(s->page.key.row, QStringLiteral("002"));
    s->reject();
  });
  Control<QPushButton>(frm, "btnSwapImage")->click();
  // reject() in the handler must leave isOk false, so the main window can tell that nothing was
  // replaced.
  EXPECT_FALSE(frm->frmSwapImage()->isOk);

  bool importShown = false;
  WhenModal<TfrmAddBook>([&](TfrmAddBook *a) {
    importShown = true;
    // Closing the import form asks for confirmation, so the answer has to be in the queue before
    // close().
    PromptScript::AnswerConfirm(TDialogAnswer::Yes); // leave the import form
    a->close();
  });
  Control<QPushButton>(frm, "btnAddNotary")->click();
  // Polling the flag for up to 5 seconds lets the import form open either within the click or
  // later from the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return importShown; }, 5000));
  EXPECT_EQ(frm->bookModel()->rowCount(), 1);
}

TEST_F(BrowseBookTest, ReplacingAPageOfAnExportedBookSaysItsPackageMustBeBuiltAgain) {
  ScriptedPrompts prompts;
  const TBookKey book{"00123", "0045", "N", ""};
  WriteBookInfoDocument(dm, bookFolder, book);
  ASSERT_TRUE(dm.UpdateExportedFlag(book, "/out/001230045N.zip"));
  const QString image = dir.filePath("new.png");
  ASSERT_TRUE(WriteStrokedPage(image, 5001, 300));
  Control<QTableView>(frm, "dbgPage")->setCurrentIndex(frm->pageModel()->index(1, 0));

  WhenModal<TfrmSwapImage>([&](TfrmSwapImage *s) {
    PromptScript::AnswerFile(image);
    Control<QPushButton>(s, "btnSelectImage")->click();
    PromptScript::AnswerConfirm(TDialogAnswer::No);
    Control<QPushButton>(s, "btnDoSwap")->click();
    EXPECT_TRUE(s->isVisible()) << "No keeps the page and the dialog";
    EXPECT_TRUE(dm.IsExported(book));
    PromptScript::AnswerConfirm(TDialogAnswer::Yes);
    Control<QPushButton>(s, "btnDoSwap")->click();
  });
  Control<QPushButton>(frm, "btnSwapImage")->click();
  ASSERT_TRUE(frm->frmSwapImage()->isOk);
  const auto &shown = PromptScript::ShownPrompts();
  ASSERT_EQ(shown.size(), 3) << "the image, then the question at each press";
  for (int i : {1, 2}) {
    EXPECT_EQ(shown[i].text, QStringLiteral("فایل ارسال دفتر 0045N قبلاً ساخته شده است.\rپس از "
                                            "جابجایی این تصویر، فایل ارسال این دفتر باید دوباره "
                                            "ساخته شود.\rآیا تصویر جابجا شود؟"));
    EXPECT_EQ(shown[i].defaultAnswer, TDialogAnswer::No);
  }
  EXPECT_FALSE(dm.IsExported(book));
  EXPECT_FALSE(frm->bookModel()->Rows().at(0).exported) << "the book list shows it at once";
  EXPECT_EQ(Control<QTableView>(frm, "dbgPage")->currentIndex().row(), 1)
      << "the replaced page stays on display";
  EXPECT_EQ(Control<TImageView>(frm, "ieMain")->FullSize().width(),
            frm->pageModel()->Rows().at(1).Width);
}

// After a recording the book list shows the new book, with its pages, whatever its place.
TEST_F(BrowseBookTest, TheBookJustRecordedIsSelected) {
  ScriptedPrompts prompts;
  ASSERT_TRUE(dm.CreateBook({"00123", "0050", "F", ""}, "14030215", 1, 1, 1, false, {}));
  TBookInfo page = Page("001", 2, 400);
  page.book_number.setText(QStringLiteral("0050"));
  page.book_type.setText(QStringLiteral("F"));
  ASSERT_TRUE(dm.CreatePage("00123", page));
  ASSERT_TRUE(dm.CreateBook({"00123", "0001", "N", ""}, "14030215", 1, 1, 1, false, {}));
  TfrmAddBook *add = frm->frmAddBook();
  add->ImportBookNumber = QStringLiteral("0050");
  add->ImportBookType = QStringLiteral("F");
  add->ImportBookDuplicated.clear();
  frm->BookImported();
  ASSERT_EQ(frm->bookModel()->rowCount(), 3);
  const int current = Control<QTableView>(frm, "dbgBook")->currentIndex().row();
  ASSERT_GE(current, 0);
  EXPECT_EQ(frm->bookModel()->Rows().at(current).key.number, QStringLiteral("0050"));
  ASSERT_EQ(frm->pageModel()->rowCount(), 1);
  EXPECT_EQ(frm->pageModel()->Rows().at(0).book_number, QStringLiteral("0050"));
}

TEST_F(BrowseBookTest, AuditFromTheBookListMarksTheDamagedBook) {
  ScriptedPrompts prompts;
  EXPECT_FALSE(frm->bookModel()->HasAuditWarning(0));
  auto *menu = frm->findChild<QMenu *>(QStringLiteral("ppmBook"));
  ASSERT_NE(menu, nullptr);
  auto *audit = menu->findChild<QAction *>(QStringLiteral("actAudit"));
  ASSERT_NE(audit, nullptr);
  ASSERT_TRUE(menu->actions().contains(audit));

  QStringList lines;
  QString summary;
  WhenModal<TfrmAudit>([&](TfrmAudit *dialog) {
    auto *start = dialog->findChild<QPushButton *>(QStringLiteral("btnStart"));
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstFindings"));
    auto *progress = dialog->findChild<QLabel *>(QStringLiteral("lblProgress"));
    ASSERT_TRUE(start && list && progress);
    start->click();
    // Each file name stands in a left-to-right isolate of its own; the words around it
    // are the finding's text.
    for (int i = 0; i < list->count(); ++i) {
      QString line = list->item(i)->text();
      EXPECT_EQ(line.count(QChar(0x2066)), 1) << line.toStdString();
      lines << line.remove(QChar(0x2066)).remove(QChar(0x2069));
    }
    summary = progress->text();
    dialog->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
  });
  audit->trigger();

  const QString book = QStringLiteral(" دفتر 0045 از نوع N: ");
  EXPECT_EQ(lines,
            (QStringList{
                book + QStringLiteral("فایل 001230045N003.jpg وجود ندارد"),
                book + QStringLiteral("فایل مشخصات 001230045N.bookinfo وجود ندارد"),
                book + QStringLiteral("برای فایل 001230045N001.jpg مقدار کنترلی ثبت نشده است"),
                book + QStringLiteral("برای فایل 001230045N002.jpg مقدار کنترلی ثبت نشده است")}));
  EXPECT_EQ(summary, QStringLiteral("دفاتر بررسی شده: 1، فایلها: 2، موارد یافت شده: 4"));
  EXPECT_TRUE(frm->bookModel()->HasAuditWarning(0));
  EXPECT_FALSE(
      frm->bookModel()->index(0, BookListModel::BookNumber).data(Qt::DecorationRole).isNull());
  EXPECT_TRUE(
      frm->bookModel()->index(0, BookListModel::BookType).data(Qt::DecorationRole).isNull());

  // The book's history tells of the audit with its findings, under the head of the chain.
  auto *history = menu->findChild<QAction *>(QStringLiteral("actBookHistory"));
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->text(), QStringLiteral("تاریخچه دفتر"));
  QStringList row;
  QStringList details;
  QString head;
  QString chain;
  QString title;
  WhenModal<TfrmBookHistory>([&](TfrmBookHistory *dialog) {
    auto *events = dialog->findChild<QTreeWidget *>(QStringLiteral("trvEvents"));
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->topLevelItemCount(), 1);
    const QTreeWidgetItem *item = events->topLevelItem(0);
    for (int c = 0; c < events->columnCount(); ++c)
      row << item->text(c);
    for (int i = 0; i < item->childCount(); ++i)
      details << item->child(i)->text(0);
    head = dialog->findChild<QLabel *>(QStringLiteral("lblHead"))->text();
    chain = dialog->findChild<QLabel *>(QStringLiteral("lblChain"))->text();
    title = dialog->windowTitle();
    dialog->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
  });
  history->trigger();
  EXPECT_EQ(title, QStringLiteral("تاریخچه دفتر 0045N"));
  ASSERT_EQ(row.size(), 7);
  EXPECT_EQ(row[2], QStringLiteral("0045N"));
  EXPECT_EQ(row[3], QStringLiteral("بررسی سلامت فایلها"));
  EXPECT_EQ(row[4], QStringLiteral("دارای ایراد"));
  ASSERT_FALSE(details.isEmpty());
  EXPECT_EQ(details[0], QStringLiteral("موارد یافت شده: 4"));
  EXPECT_EQ(head, ChainHeadText(TBookJournal(dm).Head(QStringLiteral("00123"))));
  EXPECT_EQ(chain, QStringLiteral("زنجیره تاریخچه دفترخانه سالم است (1 رویداد)"));
  // The same audit is a button among the window's actions, found without a right-click.
  auto *button = Control<QPushButton>(frm, "btnAudit");
  EXPECT_TRUE(button->isVisible());
  bool opened = false;
  WhenModal<TfrmAudit>([&](TfrmAudit *dialog) {
    opened = true;
    dialog->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
  });
  button->click();
  EXPECT_TRUE(opened);
}
