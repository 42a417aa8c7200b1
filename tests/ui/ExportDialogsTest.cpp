#include "UiTestSupport.h"
#include "packages/PackageFixtures.h"

#include "catalogue/TBookJournal.h"
#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "core/KavoGlobal.h"
#include "core/Keys.h"
#include "packages/BookInfoDocument.h"
#include "packages/TPackageBuilder.h"
#include "packages/TQcReport.h"
#include "support/Controls.h"
#include "support/PageRecords.h"
#include "support/TestCatalogue.h"
#include "ui/AppContext.h"
#include "ui/PathText.h"
#include "ui/PrintSetup.h"
#include "ui/TfrmEditZipFile.h"
#include "ui/TfrmExport.h"
#include "ui/TfrmExportQC.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <utility>

namespace {
// The code becomes the start of each package name, and the person's name appears in the statement
// the operator has to confirm.
TOffice TestOffice(const QString &archive) {
  TOffice office;
  office.code = QStringLiteral("00123");
  office.save_path = archive;
  office.person_name = QStringLiteral("علی رضایی");
  return office;
}

// A table takes mouse events on its viewport, so the press goes there and not to the grid itself.
// The cell must hold an item, because its rectangle is looked up through that item.
void PressCell(QTableWidget *grid, int row, int column) {
  const QRect cell = grid->visualItemRect(grid->item(row, column));
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Leaves out the folder choosers and questions that ShownPrompts() records too, so refusals can be
// compared as one list.
QStringList InfoTexts() {
  QStringList texts;
  for (const auto &p : PromptScript::ShownPrompts())
    if (p.kind == PromptScript::Kind::Info)
      texts << p.text;
  return texts;
}

// The log's lines as they read, without the isolates that keep names and folders in
// their order (LeftToRightNames).
QStringList LogLines(QPlainTextEdit *log) {
  // Empty lines are dropped, so the size of the result is the number of lines with text.
  return log->toPlainText()
      .remove(QChar(0x2066))
      .remove(QChar(0x2069))
      .split('\n', Qt::SkipEmptyParts);
}

// The log's last line: the head of the office's history, without its direction marks.
QString HeadLine(TdmNotary &dm) {
  return ChainHeadText(TBookJournal(dm).Head(QStringLiteral("00123")))
      .remove(QChar(0x2066))
      .remove(QChar(0x2069));
}

// The office of the export window, with its catalogue; out is where packages go.
class ExportWindow : public ::testing::Test {
protected:
  void SetUp() override {
    QDir().mkpath(out);
    ctx.office = TestOffice(archive);
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    ASSERT_TRUE(dm.CreateNotary("00123", "0012345679", ctx.office.Person(), archive, 12, "n"));
  }

  // A recorded book of one page; an archived one has its page and document on disk.
  void RecordBook(const char *book, bool archived) {
    // The book and its page go into the catalogue in both cases. A book that is not archived stops
    // there, which gives the tests a book that is listed but cannot be packed.
    ASSERT_TRUE(dm.CreateBook({"00123", book, "N", ""}, "14050101", 1, 0, 0, false, {}));
    TBookInfo bi = PageRecord(book, "N", "000");
    bi.status = 1;
    ASSERT_TRUE(dm.CreatePage("00123", bi));
    if (!archived)
      return;
    // For book 0045 the folder is archive/00123/0045N and the page in it 001230045N000.jpg; number
    // 000 matches the page recorded above.
    const QString folder = archive + "/00123/" + book + "N";
    QDir().mkpath(folder);
    QFile page(folder + "/00123" + book + "N000.jpg");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(SmallJpeg(1));
    // Closed first, so the page is completely on disk before the document for its folder is
    // written.
    page.close();
    WriteBookInfoDocument(dm, folder, {"00123", book, "N", ""});
  }

  ScriptedPrompts prompts;
  // The members below take their paths from dir, and ctx takes dm, so each must be declared after
  // what it is built from.
  QTemporaryDir dir;
  const QString archive = dir.filePath("archive");
  const QString out = dir.filePath("out");
  TdmNotary dm{TKeys::Defaults()};
  TAppContext ctx{dm, TAppPaths::For(dir.path())};
};
} // namespace

TEST_F(ExportWindow, ASettingsFileThatCannotBeWrittenIsAWarningAndTheFolderIsTaken) {
  ASSERT_TRUE(QDir().mkpath(ctx.paths.INI_FN)); // a folder in the place of config.ini
  TfrmExport f(ctx);
  f.show();
  PromptScript::AnswerFolder(out);
  PromptScript::AnswerInfo();
  Control<QPushButton>(f, "btnSelectFolder")->click();
  ASSERT_EQ(InfoTexts().size(), 1);
  EXPECT_TRUE(InfoTexts()[0].startsWith(QStringLiteral("فولدر انتخاب شده در این اجرای برنامه")))
      << InfoTexts()[0].toStdString();
  EXPECT_EQ(Control<QLineEdit>(f, "edtPath")->text(), out);
  EXPECT_EQ(ctx.config.EXPORT_PATH, dir.path() + "/");
}

TEST_F(ExportWindow, RefusalsThenOnePackagePerSelectedBook) {
  ASSERT_NO_FATAL_FAILURE(RecordBook("0045", true));
  ASSERT_NO_FATAL_FAILURE(RecordBook("0046", false));

  TfrmExport f(ctx);
  f.show();
  EXPECT_TRUE(
      Control<QLabel>(f, "lblConfirm")
          ->text()
          .startsWith(QStringLiteral("اینجانب علی رضایی به عنوان سردفتر دفتر شماره 00123 ")));
  PromptScript::AnswerInfo();
  Control<QPushButton>(f, "btnOk")->click();
  PromptScript::AnswerFolder(out);
  Control<QPushButton>(f, "btnSelectFolder")->click();
  EXPECT_EQ(PromptScript::ShownPrompts().last().startFolder, QDir::homePath())
      << "nothing chosen nor remembered yet";
  EXPECT_EQ(Control<QLineEdit>(f, "edtPath")->text(), out);
  EXPECT_EQ(ctx.config.EXPORT_PATH, dir.path() + "/");
  // Both choosers then open at the folder in the field.
  for (const char *button : {"btnSelectFolder", "btnDefPath"}) {
    PromptScript::AnswerFolder({});
    Control<QPushButton>(f, button)->click();
    EXPECT_EQ(PromptScript::ShownPrompts().last().startFolder, out) << button;
  }
  PromptScript::AnswerInfo();
  Control<QPushButton>(f, "btnOk")->click();

  Control<QPushButton>(f, "Button1")->click();
  ASSERT_EQ(f.ExportBooks.size(), 2);
  QApplication::processEvents();
  EXPECT_FALSE(Control<QTableWidget>(f, "sgExport")->horizontalScrollBar()->isVisible())
      << "every column in sight";
  PressCell(Control<QTableWidget>(f, "sgExport"), 0, 1);
  PressCell(Control<QTableWidget>(f, "sgExport"), 1, 1);
  EXPECT_EQ(Control<QLabel>(f, "lblSelectCount")->text(), QStringLiteral(" تعداد انتخاب شده: 2"));
  QTest::mousePress(Control<QTableWidget>(f, "sgExport")->viewport(), Qt::RightButton, {},
                    Control<QTableWidget>(f, "sgExport")
                        ->visualItemRect(Control<QTableWidget>(f, "sgExport")->item(0, 1))
                        .center());
  EXPECT_EQ(f.ExportBooks[0].selected, 1) << "only a left press flips the mark";
  PromptScript::AnswerInfo();
  Control<QPushButton>(f, "btnOk")->click();
  EXPECT_EQ(InfoTexts(),
            (QStringList{QStringLiteral("فولدر مورد نظر برای ذخیره فایلهای ارسال را انتخاب کنید!"),
                         QStringLiteral("دفاتر مورد نظر برای ساخت فایل ارسال را انتخاب کنید!"),
                         QStringLiteral("صحت اطلاعات ارسالی را تأیید نمایید!")}));

  Control<QCheckBox>(f, "chkConfirm")->setChecked(true);
  // A folder may be typed; one that is not there is refused and keeps the focus.
  auto *path = Control<QLineEdit>(f, "edtPath");
  EXPECT_FALSE(path->isReadOnly());
  path->setText(dir.filePath("nowhere"));
  PromptScript::AnswerInfo();
  Control<QPushButton>(f, "btnOk")->click();
  EXPECT_TRUE(ShownTexts().last().startsWith(QStringLiteral("فولدر وارد شده وجود ندارد:")));
  EXPECT_EQ(f.focusWidget(), path);
  EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
  path->setText(out + "/");
  PromptScript::AnswerInfo();
  Control<QPushButton>(f, "btnOk")->click();
  EXPECT_EQ(ShownTexts().last(), QStringLiteral(" فایل ارسال مربوط به  1  دفتر ساخته شد"));
  EXPECT_EQ(f.exportCount, 1);
  EXPECT_TRUE(f.isVisible()) << "open after the run, with its log";
  EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"001230045N.zip"});
  const QStringList log = LogLines(Control<QPlainTextEdit>(f, "memExport"));
  // The book was recorded without stored values: packed, with a line saying it was not checked;
  // the last line is the head of the office's history, which now tells of the package.
  EXPECT_EQ(log.size(), 4);
  EXPECT_EQ(log.last(), HeadLine(dm));
  EXPECT_EQ(TBookJournal(dm).History(QStringLiteral("00123")).first().kind,
            TEventKind::PackageBuilt);
  EXPECT_TRUE(log.contains(
      QStringLiteral(" دفتر 0045 از نوع N مقدار کنترلی ثبت شده ندارد و فایلهای آن بررسی نشد")));
  ASSERT_EQ(f.ExportBooks.size(), 1) << "only the book still without a package";
  EXPECT_EQ(f.ExportBooks[0].key.number, "0046");
  Control<QPushButton>(f, "btnClose")->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.exportCount, 1) << "read by the main window once the dialog is closed";

  f.show();
  Control<QPushButton>(f, "Button1")->click();
  ASSERT_EQ(f.ExportBooks.size(), 1);
  EXPECT_EQ(f.ExportBooks[0].key.number, "0046");
}

// A run stopped by its cancel button says so in its log and in its summary.
TEST_F(ExportWindow, ACancelledRunSaysItWasCancelled) {
  for (const char *book : {"0045", "0046", "0047"})
    ASSERT_NO_FATAL_FAILURE(RecordBook(book, true));
  TfrmExport f(ctx);
  f.show();
  PromptScript::AnswerFolder(out);
  Control<QPushButton>(f, "btnSelectFolder")->click();
  Control<QPushButton>(f, "Button1")->click();
  ASSERT_EQ(f.ExportBooks.size(), 3);
  Control<QPushButton>(f, "btnSellectAll")->click();
  Control<QCheckBox>(f, "chkConfirm")->setChecked(true);
  // Pressed as soon as the window's loop runs while the run has begun: the book under way,
  // if any, is finished and no other is started.
  QTimer::singleShot(0, &f, [&] { Control<QPushButton>(f, "btnCancel")->click(); });
  PromptScript::AnswerInfo();
  Control<QPushButton>(f, "btnOk")->click();
  EXPECT_LT(f.exportCount, 3);
  EXPECT_TRUE(ShownTexts().last().startsWith(QStringLiteral("ساخت فایلهای ارسال لغو شد")));
  EXPECT_EQ(PromptScript::ShownPrompts().last().look, PromptScript::Look::Warning);
  const QStringList log = LogLines(Control<QPlainTextEdit>(f, "memExport"));
  ASSERT_FALSE(log.isEmpty());
  EXPECT_EQ(log.last(), QStringLiteral("ساخت فایلهای ارسال لغو شد"));
  EXPECT_FALSE(Control<QPushButton>(f, "btnCancel")->isVisible());
  EXPECT_TRUE(f.isVisible());
}

// A package already in the folder is replaced only after the operator said so; the log
// names the package file and its folder, in a right-to-left box with its lines on the right.
TEST_F(ExportWindow, AsksBeforeBuildingOverAnExistingPackage) {
  ASSERT_NO_FATAL_FAILURE(RecordBook("0045", true));
  QFile delivered(out + "/001230045N.zip");
  ASSERT_TRUE(delivered.open(QIODevice::WriteOnly));
  delivered.write("delivered earlier");
  delivered.close();

  TfrmExport f(ctx);
  f.show();
  auto *log = Control<QPlainTextEdit>(f, "memExport");
  EXPECT_EQ(log->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(log->document()->defaultTextOption().alignment(), Qt::AlignRight | Qt::AlignAbsolute);
  PromptScript::AnswerFolder(out);
  Control<QPushButton>(f, "btnSelectFolder")->click();
  Control<QPushButton>(f, "Button1")->click();
  ASSERT_EQ(f.ExportBooks.size(), 1);
  PressCell(Control<QTableWidget>(f, "sgExport"), 0, 1);
  Control<QCheckBox>(f, "chkConfirm")->setChecked(true);
  const auto contents = [&] {
    QFile file(out + "/001230045N.zip");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };

  PromptScript::AnswerConfirm(TDialogAnswer::Cancel);
  Control<QPushButton>(f, "btnOk")->click();
  EXPECT_EQ(ShownTexts().last(), ExistingPackagesQuestion({out + "/001230045N.zip"}, out));
  EXPECT_TRUE(ShownTexts().last().contains("001230045N.zip"));
  EXPECT_TRUE(log->toPlainText().isEmpty()) << "cancel builds nothing";
  EXPECT_EQ(contents(), QByteArray("delivered earlier"));

  PromptScript::AnswerConfirm(TDialogAnswer::No);
  Control<QPushButton>(f, "btnOk")->click();
  EXPECT_EQ(contents(), QByteArray("delivered earlier"));
  EXPECT_TRUE(f.isVisible());
  // Each run's log ends with the head of the office's history; the book's line comes before.
  const auto bookLine = [&] { return LogLines(log).at(LogLines(log).size() - 2); };
  EXPECT_TRUE(LogLines(log).last().startsWith(ChainHeadText({})));
  EXPECT_TRUE(bookLine().startsWith(
      QStringLiteral(" دفتر 0045 از نوع N ساخته نشد: فایل ارسال آن از قبل وجود دارد (فایل "
                     "001230045N.zip در فولدر ")));

  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  PromptScript::AnswerInfo();
  Control<QPushButton>(f, "btnOk")->click();
  EXPECT_EQ(f.exportCount, 1);
  EXPECT_NE(contents(), QByteArray("delivered earlier"));
  EXPECT_TRUE(bookLine().contains(out)) << bookLine().toStdString();
  EXPECT_TRUE(bookLine().startsWith(
      QStringLiteral(" دفتر 0045 از نوع N با موفقیت ساخته شد (فایل 001230045N.zip در فولدر ")));
  EXPECT_EQ(LogLines(log).last(), HeadLine(dm));
}

TEST(TfrmExportQC, VerifiesAFolderAndSavesTheReportFromThePreview) {
  ScriptedPrompts prompts;
  QTemporaryDir dir;
  const TOffice office = TestOffice(dir.filePath("archive"));
  const QString packages = dir.filePath("packages");
  QDir().mkpath(packages);
  WritePackage(packages, TFixtureBook());
  QFile::copy(packages + "/001230045N.zip", packages + "/00123.zip");

  TfrmExportQC f(office, TKeys::Defaults());
  f.show();
  EXPECT_EQ(f.focusWidget(), Control<QPushButton>(f, "btnSelectFolder"))
      << "the folder first; nothing to print yet";
  PromptScript::AnswerInfo();
  Control<QPushButton>(f, "btnPrint")->click();
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("اطلاعاتی برای چاپ وجود ندارد!"));

  PromptScript::AnswerFolder(packages);
  Control<QPushButton>(f, "btnSelectFolder")->click();
  // The folder first, its path kept left to right; then one line per package.
  EXPECT_EQ(LogLines(Control<QPlainTextEdit>(f, "memLog")),
            (QStringList{QStringLiteral("بررسی فایلهای ارسال فولدر ") + packages,
                         QStringLiteral("فایل 00123 معتبر نیست  Code: 1 (نام فایل 10 یا 11 "
                                        "حرفی نیست)"),
                         QStringLiteral("فایل 001230045N با موفقیت پردازش شد ")}));
  EXPECT_EQ(Control<QPlainTextEdit>(f, "memLog")->document()->defaultTextOption().alignment(),
            Qt::AlignRight | Qt::AlignAbsolute);
  // The folder and the package's name each read left to right inside their line.
  EXPECT_TRUE(Control<QPlainTextEdit>(f, "memLog")
                  ->toPlainText()
                  .contains(QChar(0x2066) + packages + QChar(0x2069)));
  EXPECT_TRUE(Control<QPlainTextEdit>(f, "memLog")
                  ->toPlainText()
                  .contains(QStringLiteral("فایل ") + LeftToRightText("001230045N") +
                            QStringLiteral(" با موفقیت")));
  ASSERT_EQ(f.QCRows.size(), 1);
  EXPECT_EQ(f.FailedPackages, 1) << "the report says that one package is not in it";

  const QString reports = dir.filePath("reports");
  QDir().mkpath(reports);
  WhenModal<QPrintPreviewDialog>([reports](QPrintPreviewDialog *preview) {
    auto *view = preview->findChild<QPrintPreviewWidget *>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitInView) << "the whole page";
    EXPECT_EQ(view->currentPage(), 1);
    auto *save = preview->findChild<QAction *>("actSavePdf");
    ASSERT_NE(save, nullptr);
    PromptScript::AnswerFolder(reports);
    PromptScript::AnswerInfo();
    save->trigger();
    preview->reject();
  });
  const int beforeSave = PromptScript::ShownPrompts().size();
  Control<QPushButton>(f, "btnPrint")->click();
  ASSERT_GT(PromptScript::ShownPrompts().size(), beforeSave + 1);
  EXPECT_EQ(PromptScript::ShownPrompts()[beforeSave].startFolder, packages)
      << "beside the packages it reports on";
  const QStringList pdfs = QDir(reports).entryList({"QC_*.pdf"}, QDir::Files);
  ASSERT_EQ(pdfs.size(), 1);
  EXPECT_GT(QFileInfo(reports + "/" + pdfs[0]).size(), 1000);
}

// The packages are read off the window's thread: the window shows which one is read,
// a press on btnCancel stops the run before the next package, and a stopped run leaves
// nothing to print. A folder typed into the field is verified with Enter.
TEST(TfrmExportQC, PlainVerificationShowsProgressAndStops) {
  ScriptedPrompts prompts;
  QTemporaryDir dir;
  const TOffice office = TestOffice(dir.filePath("archive"));
  const QString packages = dir.filePath("packages");
  QDir().mkpath(packages);
  for (const char *book : {"0001", "0002", "0003"})
    WritePackage(packages, DeepBook(book));

  TfrmExportQC f(office, TKeys::Defaults());
  f.show();
  auto *progress = Control<QProgressBar>(f, "pbPages");
  auto *cancel = Control<QPushButton>(f, "btnCancel");
  auto *field = Control<QLineEdit>(f, "edtPath");
  QStringList shown;
  bool stopAtFirst = true;
  // The bar's change of value serves as a hook into the running check, the one moment when the
  // label and buttons can be seen in their busy state. The value 0 is skipped, since it belongs to
  // the bar's reset and not to a package.
  QObject::connect(progress, &QProgressBar::valueChanged, &f, [&](int value) {
    if (value == 0)
      return;
    shown << Control<QLabel>(f, "lblProgress")->text();
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(Control<QPushButton>(f, "btnSelectFolder")->isEnabled());
    // exchange() returns the old value and stores false, so cancel is pressed at the first package
    // of the first run only and the second run can reach its end.
    if (std::exchange(stopAtFirst, false))
      cancel->click();
  });

  // The closing slash is typed on purpose: once the folder is taken, the field shows the path
  // without it.
  field->setText(packages + "/");
  QTest::keyClick(field, Qt::Key_Return);
  // Only the first of three packages was announced. It is still read to its end, so the log holds
  // the folder, that package and the line about the stop.
  EXPECT_EQ(shown, QStringList{QStringLiteral("بررسی فایل ") + LeftToRightText("001230001N.zip") +
                               QStringLiteral(" - 1 از 3")});
  QStringList lines = LogLines(Control<QPlainTextEdit>(f, "memLog"));
  ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[1], QStringLiteral("فایل 001230001N با موفقیت پردازش شد "));
  EXPECT_EQ(lines[2], QStringLiteral("بررسی فایلهای ارسال لغو شد"));
  // The package that was read before the stop does not stay as a row either.
  EXPECT_TRUE(f.QCRows.isEmpty());
  EXPECT_FALSE(cancel->isVisible());

  // Run again to its end; the field now shows the folder as it was taken.
  EXPECT_EQ(field->text(), packages);
  shown.clear();
  // The keypad's Enter is a different key from Return and has to start the check too.
  QTest::keyClick(field, Qt::Key_Enter);
  // Without a cancel there is one change for each package, ending at 3 of 3.
  EXPECT_EQ(shown.size(), 3);
  EXPECT_EQ(progress->value(), 3);
  EXPECT_EQ(progress->maximum(), 3);
  EXPECT_EQ(f.QCRows.size(), 3);

  // A folder that is not there is refused in words.
  field->setText(dir.filePath("missing"));
  PromptScript::AnswerInfo();
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(ShownTexts().last(),
            QStringLiteral("فولدر وارد شده وجود ندارد:\r") +
                LeftToRightText(QDir::toNativeSeparators(dir.filePath("missing"))));
  EXPECT_EQ(f.QCRows.size(), 3) << "the last run's rows stay";
}

TEST(TfrmExportQC, DeepCheckReadsEveryPageAndLogsThePages) {
  ScriptedPrompts prompts;
  QTemporaryDir dir;
  const TOffice office = TestOffice(dir.filePath("archive"));
  const QString packages = dir.filePath("packages");
  QDir().mkpath(packages);
  WritePackage(packages, DeepBook("0001"));
  // Book 0002 is packed under its own name and password, but entry 2 is replaced by page 2 of book
  // 0099. The picture's own identification then contradicts its file name 001230002N002.jpg, which
  // the log reports as Code 11.
  TEntries entries = PackageEntries(DeepBook("0002"));
  entries[2].second = PageJpeg(DeepBook("0099"), 2);
  WriteZip(packages + "/001230002N.zip", PasswordOf(DeepBook("0002")), entries);

  TfrmExportQC f(office, TKeys::Defaults());
  f.show();
  EXPECT_EQ(Control<QCheckBox>(f, "chkDeep")->text(), QStringLiteral("بررسی کامل تصاویر"));
  EXPECT_FALSE(Control<QCheckBox>(f, "chkDeep")->isChecked());
  EXPECT_FALSE(Control<QPushButton>(f, "btnCancel")->isVisible());
  Control<QCheckBox>(f, "chkDeep")->setChecked(true);
  PromptScript::AnswerFolder(packages);
  Control<QPushButton>(f, "btnSelectFolder")->click();
  // The first line names the folder and is cut off, leaving two lines for each package and one for
  // the total.
  const QStringList lines = LogLines(Control<QPlainTextEdit>(f, "memLog")).mid(1);
  ASSERT_EQ(lines.size(), 5) << Control<QPlainTextEdit>(f, "memLog")->toPlainText().toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("فایل 001230001N با موفقیت پردازش شد "));
  EXPECT_EQ(lines[1], QStringLiteral("فایل 001230001N: 3 صفحه بررسی شد، 0 صفحه ناسالم"));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("فایل 001230002N معتبر نیست  Code: 11 (متن "
                                                 "شناسایی صفحه متعلق به صفحه دیگری است) "
                                                 "001230002N002.jpg: ")))
      << lines[2].toStdString();
  EXPECT_EQ(lines[3], QStringLiteral("فایل 001230002N: 3 صفحه بررسی شد، 1 صفحه ناسالم"));
  // The total adds up both packages: 3 and 3 pages make 6, with 0 and 1 bad pages making 1.
  EXPECT_EQ(lines[4], QStringLiteral("بررسی کامل تصاویر: 6 صفحه بررسی شد، 1 صفحه ناسالم"));
  // One bad page keeps the whole package of book 0002 out of the rows.
  ASSERT_EQ(f.QCRows.size(), 1);
  EXPECT_EQ(f.QCRows[0].key.number, "0001");
  // The bar stands at 3, the page count of the last package, although the folder holds only 2
  // packages.
  EXPECT_EQ(Control<QProgressBar>(f, "pbPages")->value(), 3);
  EXPECT_FALSE(Control<QPushButton>(f, "btnCancel")->isVisible());
  EXPECT_TRUE(Control<QPushButton>(f, "btnSelectFolder")->isEnabled());
}

// Takes two packages from office 00123 through a scan and saves them under code 00777, with a
// refusal and a No on the way.
TEST(TfrmEditZipFile, ScanThenSaveUnderANewCode) {
  ScriptedPrompts prompts;
  QTemporaryDir dir;
  TFixtureBook a;
  TFixtureBook b;
  b.book_no = "0046";
  WritePackage(dir.path(), a);
  WritePackage(dir.path(), b);

  TfrmEditZipFile f{TKeys::Defaults()};
  f.show();
  EXPECT_FALSE(Control<QPushButton>(f, "btnSave")->isEnabled());
  PromptScript::AnswerFolder(dir.path());
  // After the folder is chosen the window says how many packages it found and asks whether to
  // check them; only Yes leads to the scan and, with it, to an enabled btnSave.
  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  Control<QPushButton>(f, "btnSelectFolder")->click();
  EXPECT_EQ(
      ShownTexts().last(),
      QStringLiteral(
          "در مسیر انتخاب شده تعداد 2 فایل وجود دارد. آیا می خواهید این فایل ها بررسی شوند؟ "));
  EXPECT_EQ(LogLines(Control<QPlainTextEdit>(f, "memLog")).size(), 2);
  ASSERT_TRUE(Control<QPushButton>(f, "btnSave")->isEnabled());

  // The new code and names are still empty, so saving is refused before any question is asked.
  PromptScript::AnswerInfo();
  Control<QPushButton>(f, "btnSave")->click();
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("لطفا! اطلاعات لازم را به صورت کامل وارد کنید!"));

  Control<QLineEdit>(f, "medtNewCode")->setText("777");
  Control<QLineEdit>(f, "edtNewNotaryName")->setText(QStringLiteral("دفترخانه نو"));
  Control<QLineEdit>(f, "edtNewNotaryOwner")->setText(QStringLiteral("مریم احمدی"));
  // No stops the change, yet the code in the field has already been filled up to five digits, from
  // 777 to 00777.
  PromptScript::AnswerConfirm(TDialogAnswer::No);
  Control<QPushButton>(f, "btnSave")->click();
  EXPECT_EQ(Control<QLineEdit>(f, "medtNewCode")->text(), "00777");
  EXPECT_EQ(QDir(dir.path()).entryList({"*.zip"}, QDir::Files).size(), 2);
  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  PromptScript::AnswerInfo();
  Control<QPushButton>(f, "btnSave")->click();
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("تعداد فایلهای ویرایش شده: 2"));
  // The list holds exactly the two new names, so the packages under the old code are gone.
  EXPECT_EQ(QDir(dir.path()).entryList({"*.zip"}, QDir::Files, QDir::Name),
            (QStringList{"007770045N.zip", "007770046N.zip"}));
  EXPECT_FALSE(f.isVisible());
}

// Two editor windows of one folder: the second is refused with why, the first holds the
// folder until it closes.
TEST(TfrmEditZipFile, AFolderHeldByAnotherEditorIsRefusedUntilItCloses) {
  ScriptedPrompts prompts;
  QTemporaryDir dir;
  WritePackage(dir.path(), TFixtureBook());
  TfrmEditZipFile first{TKeys::Defaults()};
  TfrmEditZipFile second{TKeys::Defaults()};
  for (TfrmEditZipFile *f : {&first, &second}) {
    f->show();
    PromptScript::AnswerFolder(dir.path());
    PromptScript::AnswerConfirm(TDialogAnswer::Yes);
    if (f == &second)
      PromptScript::AnswerInfo();
    Control<QPushButton>(*f, "btnSelectFolder")->click();
  }
  EXPECT_TRUE(Control<QPushButton>(first, "btnSave")->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(second, "btnSave")->isEnabled());
  EXPECT_TRUE(
      ShownTexts().last().startsWith(QStringLiteral("فایلهای این فولدر در حال ویرایش با برنامه")))
      << ShownTexts().last().toStdString();
  EXPECT_EQ(PromptScript::ShownPrompts().last().look, PromptScript::Look::Warning);

  Control<QPushButton>(first, "btnClose")->click();
  EXPECT_FALSE(first.isVisible());
  PromptScript::AnswerFolder(dir.path());
  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  Control<QPushButton>(second, "btnSelectFolder")->click();
  EXPECT_TRUE(Control<QPushButton>(second, "btnSave")->isEnabled()) << "the folder was let go";
}

// The new values start from the office at hand; a folder typed into the field is scanned
// with Enter, and one that is not there is refused in words.
TEST(TfrmEditZipFile, PrefillsTheOfficeAndTakesATypedFolder) {
  ScriptedPrompts prompts;
  QTemporaryDir dir;
  WritePackage(dir.path(), TFixtureBook());
  const TOffice office = TestOffice(dir.filePath("archive"));
  TfrmEditZipFile f{TKeys::Defaults()};
  f.PrefillFrom(&office);
  f.show();
  EXPECT_EQ(Control<QLineEdit>(f, "medtNewCode")->text(), office.code);
  EXPECT_EQ(Control<QLineEdit>(f, "edtNewNotaryName")->text(), office.notary_name);
  EXPECT_EQ(Control<QLineEdit>(f, "edtNewNotaryOwner")->text(), office.Person());

  auto *field = Control<QLineEdit>(f, "edtPath");
  EXPECT_FALSE(field->isReadOnly());
  field->setText(dir.filePath("missing"));
  PromptScript::AnswerInfo();
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(ShownTexts().last().startsWith(QStringLiteral("فولدر وارد شده وجود ندارد:")));
  field->setText(dir.path() + "/");
  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(f.SelectedFolder, dir.path());
  EXPECT_TRUE(Control<QPushButton>(f, "btnSave")->isEnabled());
  f.reject();
}

// The new names keep whatever is pasted, count their characters against the limit, and a
// name above it is refused in words naming its length, before anything is written.
TEST(TfrmEditZipFile, NamesCountTheirCharactersAndTheLimitIsSaid) {
  ScriptedPrompts prompts;
  QTemporaryDir dir;
  WritePackage(dir.path(), TFixtureBook());
  TfrmEditZipFile f{TKeys::Defaults()};
  f.show();
  PromptScript::AnswerFolder(dir.path());
  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  Control<QPushButton>(f, "btnSelectFolder")->click();
  ASSERT_TRUE(Control<QPushButton>(f, "btnSave")->isEnabled());

  // Each name field has its own counter label, named after the field with Count added.
  auto *owner = Control<QLineEdit>(f, "edtNewNotaryOwner");
  auto *count = Control<QLabel>(f, "edtNewNotaryOwnerCount");
  EXPECT_EQ(count->text(), QStringLiteral("0 از 50 نویسه"));
  // insert() is cut by a field's maximum length, so 51 characters staying whole shows that the
  // limit of 50 is not enforced by the field. One character above the limit is enough to change
  // the counter's style.
  owner->insert(QString(51, QChar(0x0645))); // pasted
  EXPECT_EQ(owner->text().length(), 51) << "nothing is cut";
  EXPECT_EQ(count->text(), QStringLiteral("51 از 50 نویسه"));
  EXPECT_TRUE(count->styleSheet().contains(QStringLiteral("color"))) << "red above the limit";
  EXPECT_EQ(Control<QLabel>(f, "edtNewNotaryNameCount")->text(), QStringLiteral("0 از 50 نویسه"));

  // The code and the other name are valid, which leaves the owner's 51 characters as the only
  // reason for the refusal.
  Control<QLineEdit>(f, "medtNewCode")->setText("777");
  Control<QLineEdit>(f, "edtNewNotaryName")->setText(QStringLiteral("دفترخانه نو"));
  PromptScript::AnswerInfo();
  Control<QPushButton>(f, "btnSave")->click();
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("نام و نام خانوادگی سردفتر حداکثر 50 نویسه می "
                                                "تواند باشد؛ 51 نویسه وارد شده است!"));
  // The package keeps its old name and the window stays open, so the name can be shortened and
  // saved again.
  EXPECT_EQ(QDir(dir.path()).entryList({"*.zip"}, QDir::Files), QStringList{"001230045N.zip"});
  EXPECT_TRUE(f.isVisible());
}

// Printed into a PDF file from the print dialog, the QC report is the saved one: its text
// reads as typed, searchable and copyable, as in the report saved from the preview.
TEST(PrintQcReport, IntoAPdfFileItIsTheSavedReport) {
  QTemporaryDir dir;
  TQC row;
  row.key = {QStringLiteral("00123"), QStringLiteral("0045"), QStringLiteral("N"), {}};
  row.notary_name = QStringLiteral("دفترخانه یک");
  row.person_name = QStringLiteral("علی رضایی");
  row.nin = QStringLiteral("0012345679");
  row.row_count = 12;
  row.good_count = 12;
  const TQcReport report({row}, QDate(2026, 12, 14));
  const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
  report.SavePdf(saved);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
  printer.setOutputFileName(printed);
  ASSERT_TRUE(PrintsIntoPdfFile(printer));
  PrintQcReport(report, printer);
  const auto text = [](const QString &pdf) {
    return RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out;
  };
  EXPECT_EQ(text(printed), text(saved));
  EXPECT_TRUE(text(printed).contains(QStringLiteral("یک"))) << text(printed).toStdString();
}
