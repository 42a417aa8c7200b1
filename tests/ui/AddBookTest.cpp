#include "UiTestSupport.h"
#include "catalogue/BookRows.h"
#include "catalogue/TFixityAudit.h"
#include "catalogue/TdmNotary.h"
#include "core/BookKey.h"
#include "core/KavoGlobal.h"
#include "core/RC4.h"
#include "imaging/PageFingerprint.h"
#include "imaging/ProcessResult.h"
#include "import/BookHelper.h"
#include "import/ImportSession.h"
#include "import/PageLooks.h"
#include "import/TBookImport.h"
#include "packages/PackagePassword.h"
#include "packages/TPackageBuilder.h"
#include "packages/TPackageDeepCheck.h"
#include "packages/TPackageVerifier.h"
#include "support/Controls.h"
#include "support/PageRecords.h"
#include "support/TestCatalogue.h"
#include "ui/AppContext.h"
#include "ui/CustomDialogs.h"
#include "ui/DocumentOpener.h"
#include "ui/PageRepeatMarks.h"
#include "ui/PathText.h"
#include "ui/ReviewGrid.h"
#include "ui/TImageView.h"
#include "ui/TfrmAddBook.h"
#include "ui/TfrmAddBookConfirm.h"
#include "ui/TfrmImportBookConfirm.h"
#include "ui/TfrmMissedRows.h"
#include "ui/TfrmSwapImage.h"
#include "ui/TfrmSwapRows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <random>

namespace {
// Kept as text because the leading zeros count: the code becomes the folder "00123" under the
// archive and the first five characters of page file names.
const QString kCode = QStringLiteral("00123");

// A page wide enough for the size check, light paper with dark lines of "text".
void WritePage(const QString &fileName, bool colour, int lines) {
  // The same 5200 by 3500 that Processed() records, so drawn pages and ready-made records agree in
  // size.
  QImage image(5200, 3500, QImage::Format_RGB888);
  image.fill(colour ? QColor(235, 225, 200) : QColor(220, 220, 220));
  QPainter painter(&image);
  // The number of lines changes the content and so the size of the JPEG, which lets tests tell
  // pages apart. With 10 lines y runs from 350 to 710; about 78 lines would fit on the 3500-pixel
  // page.
  for (int y = 350; y < 350 + lines * 40; y += 40)
    for (int x = 500; x < 4700; x += 120)
      painter.fillRect(x, y, 90, 12, colour ? QColor(30, 40, 120) : QColor(40, 40, 40));
  // Painting must end before the image is replaced by its converted copy or saved.
  painter.end();
  // The greyscale format makes the JPEG a one-channel file, not a colour file that happens to hold
  // grey pixels.
  if (!colour)
    image = image.convertToFormat(QImage::Format_Grayscale8);
  // An ASSERT in a helper leaves the helper, not the test that called it; the test goes on with
  // the failure recorded.
  ASSERT_TRUE(image.save(fileName, "JPG", 90)) << fileName.toStdString();
}

// A processed record as batch processing leaves it.
TBookInfo Processed(const QString &fileName, int status) {
  TBookInfo bi = PageRecord("0045", "N", {});
  bi.file_name.setText(fileName);
  // Status drives the quality counts and the verdict line: a page with 3 is counted in lblBad, and
  // one with 1 is described as being of good quality.
  bi.status = status;
  // Both checks are marked as passed, since a page that fails on colour or size stops btnOk before
  // the confirmation appears.
  bi.sizeIsOk = 1;
  bi.colorIsOk = 1;
  bi.width = 5200;
  bi.height = 3500;
  return bi;
}

// Reads one column from top to bottom. A cell without an item gives an empty text, so the list has
// as many entries as the grid has rows and a comparison shows where the gap is.
QStringList Column(QTableWidget *grid, int column) {
  QStringList texts;
  for (int row = 0; row < grid->rowCount(); ++row)
    texts << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
  return texts;
}

// Gives the middle of the cell in column 1, in viewport coordinates, so mouse events using it must
// go to grid->viewport() and not to the grid. The row has to be laid out and visible.
QPoint CellCentre(QTableWidget *grid, int row) {
  return grid->visualRect(grid->model()->index(row, 1)).center();
}
} // namespace

// Gives each test a fresh catalogue, archive and dialog, so that no book or remembered folder
// passes from one test to another.
class AddBookTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The context comes before the catalogue is opened, because the catalogue's file name is taken
    // from its paths.
    ctx = std::make_unique<TAppContext>(dm, TAppPaths::For(dir.path()));
    archive = dir.filePath(QStringLiteral("archive"));
    // Persian letters, a blank and Persian digits in the folder name take the import through a
    // path that is not plain ASCII.
    source = dir.filePath(QStringLiteral("تصاویر/دفتر ۴۵"));
    ASSERT_TRUE(QDir().mkpath(archive));
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(OpenTestCatalogue(dm, ctx->paths.MAIN_DB_FN));
    ASSERT_TRUE(
        dm.CreateNotary(kCode, "0012345679", "Ali Rezaei", archive, 5, QStringLiteral("یک")));
    // Matches the notary just recorded in code and archive folder. It is filled in before the
    // dialog is built, and lblNotaryCode is expected to show the code with no further call.
    ctx->office = {kCode,   QStringLiteral("0012345679"), QStringLiteral("علی رضایی"), 5,
                   archive, QStringLiteral("دفترخانه یک")};
    frm = std::make_unique<TfrmAddBook>(*ctx);
    frm->resize(1100, 720);
    frm->show();
  }
  void TearDown() override {
    frm->hide();
    frm.reset();
  }

  // The order of these members matters, as they are destroyed from last to first: the dialog uses
  // the context, the context uses the catalogue, and the folder must outlast them. TearDown drops
  // the dialog earlier still.
  QTemporaryDir dir;
  QString archive;
  QString source;
  TdmNotary dm{TKeys::Defaults()};
  std::unique_ptr<TAppContext> ctx;
  std::unique_ptr<TfrmAddBook> frm;
};

TEST_F(AddBookTest, KeyFieldsAndRecordedBooksAreRefusedBeforeAnythingIsBuilt) {
  ScriptedPrompts prompts;
  EXPECT_EQ(Control<QLabel>(frm, "lblNotaryCode")->text(), kCode);

  PromptScript::AnswerInfo();
  Control<QPushButton>(frm, "btnSelectFolder")->click();
  QTest::keyClicks(Control<QLineEdit>(frm, "medtBookNo"), QStringLiteral("0000"));
  PromptScript::AnswerInfo();
  Control<QPushButton>(frm, "btnDefPath")->click();
  EXPECT_EQ(
      ShownTexts(),
      QStringList(2, QStringLiteral("شماره دفتری که قصد انتخاب تصاویر آن را دارید وارد کنید!")));
  EXPECT_EQ(frm->focusWidget(), Control<QLineEdit>(frm, "medtBookNo")) << "where it is mended";

  Control<QLineEdit>(frm, "medtBookNo")->clear();
  QTest::keyClicks(Control<QLineEdit>(frm, "medtBookNo"), QStringLiteral("45"));
  frm->medtBookNoExit();
  EXPECT_EQ(Control<QLineEdit>(frm, "medtBookNo")->text(), QStringLiteral("0045"));

  // A folder without images is refused, but the folder above it is remembered.
  const QString empty = dir.filePath(QStringLiteral("خالی"));
  ASSERT_TRUE(QDir().mkpath(empty));
  PromptScript::AnswerFolder(empty);
  PromptScript::AnswerInfo();
  Control<QPushButton>(frm, "btnSelectFolder")->click();
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("مسیر انتخاب شده فاقد فایل تصویری است!"));
  EXPECT_EQ(ctx->config.IMPORT_PATH, dir.path() + QLatin1Char('/'));
  EXPECT_EQ(
      QSettings(ctx->paths.INI_FN, QSettings::IniFormat).value("CONFIG/import_path").toString(),
      ctx->config.IMPORT_PATH);

  // The same book already recorded: nothing is built and no folder is made.
  ASSERT_TRUE(dm.CreateBook({kCode, "0045", "N", ""}, "14030215", 1, 1, 1, false, {}));
  WritePage(QDir(source).filePath("IMG_0001.jpg"), true, 10);
  PromptScript::AnswerFolder(source);
  PromptScript::AnswerInfo();
  Control<QPushButton>(frm, "btnDefPath")->click();
  EXPECT_EQ(PromptScript::ShownPrompts()[PromptScript::ShownPrompts().size() - 2].startFolder,
            empty)
      << "\"...\" opens at the folder in the field";
  EXPECT_TRUE(
      ShownTexts().last().startsWith(QStringLiteral("این دفتر قبلاً به سیستم وارد شده است!")));
  EXPECT_TRUE(frm->session().PageList.empty());
  EXPECT_TRUE(Control<QLineEdit>(frm, "medtBookNo")->isEnabled());
  EXPECT_FALSE(QFileInfo::exists(archive + "/00123/0045N_temp"));

  // Leaving asks first; No keeps the dialog.
  PromptScript::AnswerConfirm(TDialogAnswer::No);
  Control<QPushButton>(frm, "btnCancel")->click();
  EXPECT_TRUE(frm->isVisible());
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("آیا از فرم ایجاد دفتر خارج می شوید؟"));
}

// The folder field takes a typed or pasted folder: Enter checks it and scans it as a
// chosen one, without pressing the dialog's default button.
TEST_F(AddBookTest, AFolderTypedIntoTheFieldIsCheckedThenTaken) {
  ScriptedPrompts prompts;
  QTest::keyClicks(Control<QLineEdit>(frm, "medtBookNo"), QStringLiteral("45"));
  auto *field = Control<QLineEdit>(frm, "edtPath");
  EXPECT_FALSE(field->isReadOnly());
  const QString missing = dir.filePath(QStringLiteral("نیست"));
  field->setFocus();
  // insert() puts the whole path in at once, as a paste does, instead of key by key.
  field->insert(missing); // pasted
  PromptScript::AnswerInfo();
  QTest::keyClick(field, Qt::Key_Return);
  // The path is wrapped by LeftToRightText and uses the platform's separators, so the expected
  // text has to be built the same way as the dialog builds it.
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("فولدر وارد شده وجود ندارد:\r") +
                                     LeftToRightText(QDir::toNativeSeparators(missing)));
  EXPECT_EQ(PromptScript::ShownPrompts().last().look, PromptScript::Look::Warning);
  EXPECT_TRUE(ctx->config.IMPORT_PATH.isEmpty()) << "nothing taken";

  // An existing folder is scanned (this one holds no image) and remembered.
  const QString empty = dir.filePath(QStringLiteral("خالی"));
  ASSERT_TRUE(QDir().mkpath(empty));
  // The closing slash is dropped from the field, and the remembered import path is still the
  // parent folder, not the typed folder itself.
  field->setText(empty + QLatin1Char('/'));
  PromptScript::AnswerInfo();
  // Key_Enter is the key of the number pad and Key_Return the main one; the field has to accept
  // both.
  QTest::keyClick(field, Qt::Key_Enter);
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("مسیر انتخاب شده فاقد فایل تصویری است!"));
  EXPECT_EQ(field->text(), empty);
  EXPECT_EQ(ctx->config.IMPORT_PATH, dir.path() + QLatin1Char('/'));

  // The chooser then opens there, also once the field is emptied.
  field->clear();
  // No folder is handed back here; what counts is where the chooser opens.
  PromptScript::AnswerFolder(QString());
  Control<QPushButton>(frm, "btnSelectFolder")->click();
  // The chooser starts at the last folder taken, not at its parent in IMPORT_PATH, so that folder
  // has to be remembered apart from both the setting and the field's text.
  EXPECT_EQ(PromptScript::ShownPrompts().last().startFolder, empty);
}

TEST_F(AddBookTest, ASettingsFileThatCannotBeWrittenIsAWarningAndTheFolderIsTaken) {
  ScriptedPrompts prompts;
  ASSERT_TRUE(QDir().mkpath(ctx->paths.INI_FN)); // a folder in the place of config.ini
  QTest::keyClicks(Control<QLineEdit>(frm, "medtBookNo"), QStringLiteral("45"));
  const QString empty = dir.filePath(QStringLiteral("خالی"));
  ASSERT_TRUE(QDir().mkpath(empty));
  PromptScript::AnswerFolder(empty);
  PromptScript::AnswerInfo();
  PromptScript::AnswerInfo();
  Control<QPushButton>(frm, "btnSelectFolder")->click();
  ASSERT_EQ(ShownTexts().size(), 3); // the chooser, the warning, the scan's refusal
  EXPECT_TRUE(ShownTexts()[1].startsWith(QStringLiteral("فولدر انتخاب شده در این اجرای برنامه")))
      << ShownTexts()[1].toStdString();
  EXPECT_TRUE(ShownTexts()[1].contains(QDir::toNativeSeparators(ctx->paths.INI_FN)));
  EXPECT_EQ(ShownTexts()[2], QStringLiteral("مسیر انتخاب شده فاقد فایل تصویری است!"))
      << "the folder is still taken and scanned";
  EXPECT_EQ(Control<QLineEdit>(frm, "edtPath")->text(), empty);
  EXPECT_EQ(ctx->config.IMPORT_PATH, dir.path() + QLatin1Char('/'));
  EXPECT_TRUE(QFileInfo(ctx->paths.INI_FN).isDir()) << "what is in its place stays";
}

// One list of four pages goes through the whole test, so each step starts from the order, numbers
// and selection the one before it left. A step added in the middle changes what later ones must
// expect.
TEST_F(AddBookTest, ReviewGridFollowsSortsMovesMarksAndMissedRows) {
  ScriptedPrompts prompts;
  frm->session().PageList = {Processed("a.jpg", 1), Processed("IMG_10.jpg", 2),
                             Processed("B.jpg", 3), Processed("IMG_2.jpg", 1)};
  // Numbers come from RenumberPages and ShowPages displays them, so the list is renumbered before
  // it is shown.
  RenumberPages(frm->session().PageList, frm->session().MissedRowList, true, false);
  frm->ShowPages();
  QTableWidget *grid = Control<QTableWidget>(frm, "sgPages");
  EXPECT_EQ(Column(grid, 0), (QStringList{"000", "001", "002", "003"}));
  // Column 2 carries the page's status under Qt::UserRole; the third page was made with status 3.
  EXPECT_EQ(grid->item(2, 2)->data(Qt::UserRole).toInt(), 3);
  EXPECT_EQ(Control<QLabel>(frm, "lblBad")->text(), QStringLiteral(" نامناسب 1"));
  EXPECT_EQ(Control<QLabel>(frm, "lblFileCount")->text(), QStringLiteral("4"));

  // Names are compared by character code: capitals come before small letters, so a.jpg is last,
  // and "1" comes before "2", so IMG_10 precedes IMG_2.
  Control<QPushButton>(frm, "btnSortByName")->click();
  EXPECT_EQ(Column(grid, 1), (QStringList{"B.jpg", "IMG_10.jpg", "IMG_2.jpg", "a.jpg"}));
  EXPECT_EQ(grid->item(0, 2)->data(Qt::UserRole).toInt(), 3) << "the icon moves with its page";

  // The first row cannot go up; the selected row goes down and stays selected.
  Control<QPushButton>(frm, "btnMoveUp")->click();
  EXPECT_EQ(Column(grid, 1)[0], QStringLiteral("B.jpg"));
  Control<QPushButton>(frm, "btnMoveDown")->click();
  EXPECT_EQ(Column(grid, 1), (QStringList{"IMG_10.jpg", "B.jpg", "IMG_2.jpg", "a.jpg"}));
  EXPECT_EQ(grid->currentRow(), 1);
  // The first 13 characters are notary code, book number, type and row: 00123 + 0045 + N + 001.
  EXPECT_EQ(Control<QLabel>(frm, "lblRowInfo")->text().left(13), QStringLiteral("001230045N001"));

  // Dragging the last row onto the first.
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 3));
  // Press and release on different rows make the move, with no mouse movement between them: the
  // page from row 3 lands on row 0 and the others shift down by one.
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 0));
  EXPECT_EQ(Column(grid, 1), (QStringList{"a.jpg", "IMG_10.jpg", "B.jpg", "IMG_2.jpg"}));
  EXPECT_EQ(grid->currentRow(), 0);

  // Five rows down from the first ends at the last.
  WhenModal<TfrmSwapRows>([](TfrmSwapRows *d) {
    // Chooses the downward direction. The handler is registered before btnMoveN is clicked, since
    // the click does not return while the modal dialog is open.
    Control<QRadioButton>(d, "rgMoveType1")->click();
    QTest::keyClicks(Control<QLineEdit>(d, "medtRowCount"), QStringLiteral("5"));
    Control<QPushButton>(d, "btnOk")->click();
  });
  // Row 0 plus five would be row 5, but the grid ends at row 3, so a.jpg stops there and stays
  // selected.
  Control<QPushButton>(frm, "btnMoveN")->click();
  EXPECT_EQ(Column(grid, 1), (QStringList{"IMG_10.jpg", "B.jpg", "IMG_2.jpg", "a.jpg"}));
  EXPECT_EQ(grid->currentRow(), 3);

  // Missed rows 2 and 3 are skipped by the numbering.
  WhenModal<TfrmMissedRows>([](TfrmMissedRows *d) {
    Control<QPlainTextEdit>(d, "memMissed")->setPlainText(QStringLiteral("2\n3"));
    Control<QPushButton>(d, "btnOk")->click();
  });
  // After 000 and 001 the next free numbers are 004 and 005, since 2 and 3 are now in the missed
  // list.
  Control<QPushButton>(frm, "btnMissedRows")->click();
  EXPECT_EQ(Column(grid, 0), (QStringList{"000", "001", "004", "005"}));

  // The last image repeats the row of the one before it.
  frm->SelectRow(4);
  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  // SelectRow counts from one, while currentRow and PageList count from zero: SelectRow(4) means
  // PageList[3]. Marked as a repeat, it takes 004 from the image before it in place of 005.
  Control<QPushButton>(frm, "btnRowIsDuplicate")->click();
  EXPECT_EQ(Column(grid, 0), (QStringList{"000", "001", "004", "004"}));
  EXPECT_EQ(frm->session().PageList[3].row_duplicated.text(), QStringLiteral("M"));

  // No to the numbering question puts the box back; Yes numbers two rows per image
  // and clears the repeat marks.
  PromptScript::AnswerConfirm(TDialogAnswer::No);
  Control<QCheckBox>(frm, "chkDoublePage")->click();
  EXPECT_FALSE(Control<QCheckBox>(frm, "chkDoublePage")->isChecked());
  EXPECT_EQ(Column(grid, 0), (QStringList{"000", "001", "004", "004"}));
  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  Control<QCheckBox>(frm, "chkDoublePage")->click();
  EXPECT_TRUE(Control<QCheckBox>(frm, "chkDoublePage")->isChecked());
  // The first image keeps the single number 000 and the others take pairs. After 001-002 the next
  // number would be 3, which is missed, so the following pair starts at 004.
  EXPECT_EQ(Column(grid, 0), (QStringList{"000", "001-002", "004-005", "006-007"}));
  // A repeated row cannot be marked while an image holds two rows, so the button is off and the
  // earlier mark has been removed from the page.
  EXPECT_FALSE(Control<QPushButton>(frm, "btnRowIsDuplicate")->isEnabled());
  EXPECT_TRUE(frm->session().PageList[3].row_duplicated.isEmpty());
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("ایا مایل به تغییر ترتیب ردیف ها هستید؟"));
}

// The dialogs are opened with show(), not exec(), so the test keeps control and can look at them
// between one attempt and the next.
TEST_F(AddBookTest, RowDialogsCheckWhatWasTyped) {
  ScriptedPrompts prompts;
  TfrmMissedRows *missed = frm->frmMissedRows();
  // Set after the dialog was fetched but before it is shown: the field is filled from the session
  // when the dialog appears.
  frm->session().MissedRowList = {7};
  missed->show();
  EXPECT_EQ(Control<QPlainTextEdit>(missed, "memMissed")->toPlainText(), QStringLiteral("7"));
  Control<QPlainTextEdit>(missed, "memMissed")
      ->setPlainText(QStringLiteral("12\n\nabc\n0\n-3\n 12 "));
  // Of the six lines just the two with 12 survive. The blank line, the word, 0 and -3 are dropped,
  // blanks around a number are trimmed, and a number given twice stays twice.
  missed->btnOkClick();
  EXPECT_TRUE(missed->okClicked);
  EXPECT_EQ(frm->session().MissedRowList, (TMissedRows{12, 12}));

  missed->show();
  Control<QPlainTextEdit>(missed, "memMissed")->setPlainText(QStringLiteral("abc"));
  PromptScript::AnswerInfo();
  // Text without a usable row is refused, and okClicked must go back to false although the
  // previous round had left it true.
  missed->btnOkClick();
  EXPECT_FALSE(missed->okClicked);
  EXPECT_TRUE(missed->isVisible());
  EXPECT_EQ(frm->session().MissedRowList, (TMissedRows{12, 12})) << "a refusal keeps the rows";
  Control<QPlainTextEdit>(missed, "memMissed")->clear();
  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  // An empty field is another case than unusable text: the dialog asks whether the book really has
  // no missed rows, and Yes accepts that.
  missed->btnOkClick();
  EXPECT_TRUE(missed->okClicked);
  EXPECT_FALSE(missed->isVisible());

  TfrmSwapRows *rows = frm->frmSwapRows();
  rows->show();
  PromptScript::AnswerInfo();
  // An empty count is refused, whereas "000" below is a number and is accepted as 0.
  Control<QPushButton>(rows, "btnOk")->click();
  EXPECT_FALSE(rows->OkClicked);
  QTest::keyClicks(Control<QLineEdit>(rows, "medtRowCount"), QStringLiteral("000"));
  Control<QPushButton>(rows, "btnOk")->click();
  EXPECT_TRUE(rows->OkClicked);
  EXPECT_EQ(rows->rowCount(), 0);

  TfrmImportBookConfirm *confirm = frm->frmImportBookConfirm();
  confirm->show();
  // Name and code come from the office that SetUp put in the context.
  EXPECT_EQ(Control<QCheckBox>(confirm, "chkConfirm")->text(),
            QStringLiteral("اینجانب علی رضایی به عنوان سردفتر دفتر شماره 00123 صحت اطلاعات فوق را "
                           "تأیید می نمایم."));
  PromptScript::AnswerInfo();
  Control<QPushButton>(confirm, "btnOk")->click();
  EXPECT_FALSE(confirm->okClicked);
  EXPECT_TRUE(confirm->isVisible());
  Control<QCheckBox>(confirm, "chkConfirm")->setChecked(true);
  Control<QPushButton>(confirm, "btnOk")->click();
  EXPECT_TRUE(confirm->okClicked);

  // Comparing the complete list of prompts in order also proves that the accepted inputs raised
  // none.
  EXPECT_EQ(ShownTexts(),
            (QStringList{QStringLiteral("شماره ردیف های جا افتاده را وارد کنید!"),
                         QStringLiteral(
                             "ردیف جا افتاده وارد نشده است!\r آیا این دفتر ردیف جا افتاده ندارد؟"),
                         QStringLiteral("تعداد انتقال را مشخص کنید!"),
                         QStringLiteral("ابتدا صحت اطلاعات دفتر را تأیید نمایید!")}));
}

TEST_F(AddBookTest, ImportsGeneratedPagesThroughTheImageProcessor) {
  const QString processor = QStringLiteral(QUILLON_BIN_DIR "/Quillon_IP");
  ASSERT_TRUE(QFileInfo(processor).isExecutable()) << processor.toStdString();
  ctx->paths.APP_PATH = QStringLiteral(QUILLON_BIN_DIR "/");
  ScriptedPrompts prompts;
  WritePage(QDir(source).filePath("IMG_0001.jpg"), true, 10);
  WritePage(QDir(source).filePath("IMG_0002.jpg"), true, 40);
  WritePage(QDir(source).filePath("IMG_0003.jpg"), false, 20);
  WritePage(QDir(source).filePath("IMG_0004.jpg"), false, 30);
  const QString again = dir.filePath(QStringLiteral("again"));
  ASSERT_TRUE(QDir().mkpath(again));
  WritePage(QDir(again).filePath("grey.jpg"), false, 25);
  WritePage(QDir(again).filePath("colour.jpg"), true, 25);
  WritePage(QDir(again).filePath("seal.jpg"), true, 5);
  const qint64 secondSize = QFileInfo(QDir(source).filePath("IMG_0002.jpg")).size();

  QTest::keyClicks(Control<QLineEdit>(frm, "medtBookNo"), QStringLiteral("45"));
  frm->medtBookNoExit();
  Control<QComboBox>(frm, "cmbDuplicate")->setCurrentIndex(1);
  PromptScript::AnswerFolder(source);
  WhenModal<TfrmAddBookConfirm>([](TfrmAddBookConfirm *d) {
    EXPECT_EQ(Control<QLabel>(d, "lblFCount")->text(), QStringLiteral("4"));
    EXPECT_FALSE(Control<QFrame>(d, "pnlWarning")->isHidden()) << "pages without a camera make";
    EXPECT_TRUE(Control<QLabel>(d, "lblWarning")->text().endsWith(QStringLiteral("نامشخص")));
    Control<QPushButton>(d, "btnOkMultiExe")->click();
  });
  Control<QPushButton>(frm, "btnSelectFolder")->click();
  ASSERT_EQ(Control<QTableWidget>(frm, "sgPages")->rowCount(), 4);
  EXPECT_FALSE(Control<QLineEdit>(frm, "medtBookNo")->isEnabled());
  EXPECT_EQ(Column(Control<QTableWidget>(frm, "sgPages"), 0),
            (QStringList{"000", "001", "002", "003"}));
  const QString temp = archive + "/00123/0045NM_temp";
  EXPECT_TRUE(QFileInfo::exists(temp + "/IMG_0002.jpg"));
  EXPECT_EQ(frm->session().PageList[2].colorIsOk, 0);

  // Grey pages block the recording; the colour re-check finds nothing to change.
  PromptScript::AnswerInfo();
  Control<QPushButton>(frm, "btnOk")->click();
  EXPECT_TRUE(ShownTexts().last().startsWith(
      QStringLiteral("برخی از تصاویر دارای عمق رنگ یا اندازه مناسب نیستند!")));
  PromptScript::AnswerInfo();
  Control<QPushButton>(frm, "btnCheckColor")->click();
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("بررسی مجدد رنگ 2 تصویر انجام شد و وضعیت هیچ "
                                                "تصویری تغییر نکرد."));
  frm->SelectRow(3);
  EXPECT_TRUE(
      Control<QLabel>(frm, "pnlStatus")->text().startsWith(QStringLiteral("تصویر رنگی نیست")));

  // The third page is photographed again: a grey picture is refused and stays in the
  // list as unsuitable, a colour one is taken.
  WhenModal<TfrmSwapImage>([again, source = source](TfrmSwapImage *d) {
    EXPECT_EQ(d->page.swapFrom, sfMemory);
    EXPECT_EQ(d->page.bi_Index, 2);
    EXPECT_FALSE(Control<QPushButton>(d, "btnDoSwap")->isEnabled());
    PromptScript::AnswerFile(QDir(again).filePath("grey.jpg"));
    Control<QPushButton>(d, "btnSelectImage")->click();
    // The verdict is there before the image is taken.
    EXPECT_TRUE(
        Control<QLabel>(d, "lblVerdict")->text().contains(QStringLiteral("تصویر رنگی نیست")));
    EXPECT_TRUE(Control<QPushButton>(d, "btnSelectImage")->hasFocus());
    EXPECT_EQ(QDir::cleanPath(PromptScript::ShownPrompts().last().startFolder),
              QDir::cleanPath(source))
        << "at first beside the book's own photographs";
    PromptScript::AnswerInfo();
    Control<QPushButton>(d, "btnDoSwap")->click();
    EXPECT_FALSE(d->isOk);
    PromptScript::AnswerFile(QDir(again).filePath("colour.jpg"));
    Control<QPushButton>(d, "btnSelectImage")->click();
    EXPECT_TRUE(
        Control<QLabel>(d, "lblVerdict")->text().startsWith(QStringLiteral("تصویر انتخاب شده: ")));
    EXPECT_FALSE(Control<QLabel>(d, "lblVerdict")->text().contains(QStringLiteral("مناسب نیست!")));
    Control<QPushButton>(d, "btnDoSwap")->click();
  });
  Control<QPushButton>(frm, "btnSwapImage")->click();
  // The refusal names the row and the file.
  EXPECT_TRUE(ShownTexts().contains(
      QStringLiteral("تصویر انتخاب شده دارای سایز و عمق رنگ مناسب نیست!\rردیف 002، فایل ") +
      QDir::toNativeSeparators(QDir(again).filePath("grey.jpg"))))
      << ShownTexts().join('|').toStdString();
  EXPECT_TRUE(frm->frmSwapImage()->isOk);
  EXPECT_EQ(Control<QTableWidget>(frm, "sgPages")->currentRow(), 2);
  EXPECT_EQ(frm->session().PageList[2].colorIsOk, 1);
  EXPECT_EQ(frm->session().PageList[2].file_name.text(), QStringLiteral("IMG_0003.jpg"));

  // The fourth is dropped without a question (Ctrl+Z would bring it back): its processed
  // file leaves the book, the source stays.
  frm->SelectRow(4);
  Control<QPushButton>(frm, "btnDeletImage")->click();
  EXPECT_FALSE(QFileInfo::exists(temp + "/IMG_0004.jpg"));
  EXPECT_TRUE(QFileInfo::exists(QDir(source).filePath("IMG_0004.jpg")));
  ASSERT_EQ(Control<QTableWidget>(frm, "sgPages")->rowCount(), 3);

  // The second photograph is the seal page.
  frm->SelectRow(2);
  frm->btnMoveUpClick();
  WhenModal<TfrmImportBookConfirm>([](TfrmImportBookConfirm *d) {
    EXPECT_EQ(Control<QLabel>(d, "lblPageCount")->text(), QStringLiteral("3"));
    EXPECT_EQ(Control<QLabel>(d, "lblLastpage")->text(), QStringLiteral("002"));
    EXPECT_EQ(Control<QLabel>(d, "lblDuplicate")->text(), QStringLiteral("بلی"));
    EXPECT_EQ(Control<QLabel>(d, "lblBookType")->text(), QStringLiteral("جاری-عادی"));
    Control<QCheckBox>(d, "chkConfirm")->setChecked(true);
    Control<QPushButton>(d, "btnOk")->click();
  });
  PromptScript::AnswerInfo();
  Control<QPushButton>(frm, "btnOk")->click();
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("دفتر با موفقیت  وارد نرم افزار شد!"));
  EXPECT_EQ(frm->ActionType, 1);
  EXPECT_FALSE(frm->isVisible());

  const QString folder = archive + "/00123/0045NM";
  EXPECT_TRUE(QFileInfo::exists(folder + "/001230045N000.jpg"));
  EXPECT_TRUE(QFileInfo::exists(folder + "/001230045N001.jpg"));
  EXPECT_TRUE(QFileInfo::exists(folder + "/001230045NM.bookinfo"));
  EXPECT_FALSE(QFileInfo::exists(temp));
  // The dropped page went for good with the recording, and nothing of it came along.
  EXPECT_FALSE(QFileInfo::exists(folder + "/.deleted_pages"));
  EXPECT_FALSE(QFileInfo::exists(folder + "/IMG_0004.jpg"));
  const QVector<TPageRow> pages = dm.LoadBookPages({kCode, "0045", "N", "M"});
  ASSERT_EQ(pages.size(), 3);
  EXPECT_EQ(pages[0].page_number, QStringLiteral("000"));
  EXPECT_EQ(pages[0].file_size_0, secondSize);
  // Nothing of the batch's exchange with the image processor came along.
  const TAuditResult audit = TFixityAudit(dm).Run({kCode, {}, false});
  ASSERT_TRUE(audit.ok) << audit.error.toStdString();
  EXPECT_EQ(audit.books, 1);
  for (const TAuditFinding &finding : audit.findings)
    ADD_FAILURE() << finding.Text().toStdString();

  // A recorded page replaced from its book: file and catalogue row together.
  const QString seal = folder + "/001230045N000.jpg";
  const qint64 before = QFileInfo(seal).size();
  TfrmSwapImage *swap = frm->frmSwapImage();
  swap->CopyCurrentImage(seal);
  swap->page = {sfDB, {{kCode, "0045", "N", "M"}, "000", ""}, -1};
  WhenModal<TfrmSwapImage>([again, source = source](TfrmSwapImage *d) {
    PromptScript::AnswerFile(QDir(again).filePath("seal.jpg"));
    Control<QPushButton>(d, "btnSelectImage")->click();
    Control<QPushButton>(d, "btnDoSwap")->click();
  });
  swap->exec();
  EXPECT_TRUE(swap->isOk);
  EXPECT_NE(QFileInfo(seal).size(), before);
  EXPECT_EQ(dm.LoadBookPages({kCode, "0045", "N", "M"})[0].file_size_1, QFileInfo(seal).size());

  // Its row of the book information document went with it: the book audits clean, and
  // the deep check of its package finds every page sound: the page deleted from the
  // review, the seal page moved to the first row and the page replaced in the review
  // left every other page under another row than it was processed with, and each
  // carries the text of the row it was recorded under.
  for (const TAuditFinding &finding : TFixityAudit(dm).Run({kCode, {}, false}).findings)
    ADD_FAILURE() << finding.Text().toStdString();
  const QString out = dir.filePath(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(out));
  TRC4 rc4;
  rc4.SetKey(TKeys::Defaults().PackageKey);
  TPackageBuilder::BuildPackage(TPackageBuilder::PackageSources(folder), out + "/001230045NM.zip",
                                PackagePasswordOfStem(rc4, QStringLiteral("001230045NM")));
  TPackageVerifier verifier(kCode, TKeys::Defaults());
  const TPackageDeepCheck deep(TKeys::Defaults(), 2);
  verifier.SetDeepCheck(&deep);
  const TVerifyResult verified = verifier.VerifyFolder(out);
  ASSERT_EQ(verified.verdicts.size(), 1);
  EXPECT_EQ(verified.verdicts[0].pagesChecked, 3) << verified.verdicts[0].line.toStdString();
  EXPECT_TRUE(verified.verdicts[0].ok()) << verified.verdicts[0].line.toStdString();
  for (const TDeepFailure &failure : verified.verdicts[0].deepFailures)
    ADD_FAILURE() << failure.file.toStdString() << ": " << failure.detail.toStdString();
}

namespace {
// The look of a processed page as the image processor leaves it: writing where
// seed puts it.
void WriteLooks(const QString &processedPage, uint32_t seed) {
  // The picture starts as an even light grey of 225, on which dark boxes stand for the writing.
  TRgbImage reduced(1280, 800);
  std::fill(reduced.pixels.begin(), reduced.pixels.end(), uint8_t(225));
  // The same seed gives the same sequence of numbers, so two pages with one seed look identical
  // and another seed puts the writing elsewhere.
  std::mt19937 rng(seed);
  for (int k = 0; k < 60; ++k) {
    // The limits keep the boxes inside the 1280 by 800 picture: x is at most 1199 and w at most
    // 79, so the last column is 1277; y is at most 759, so the last row is 774.
    const int x = int(rng() % 1200), y = int(rng() % 760), w = 16 + int(rng() % 64);
    for (int yy = y; yy < y + 16; ++yy)
      for (int xx = x; xx < x + w; ++xx)
        std::fill_n(reduced.pixel(xx, yy), 3, uint8_t(40));
  }
  TProcessResult result;
  result.Fingerprint = MakePageFingerprint(reduced.view());
  result.Thumbnail = MakePageThumbnail(reduced.view(), {0, 0, 1279, 799}, 60);
  WritePageLooks(processedPage, result);
  // The page itself is an empty file: the repeat marks and the grid's small picture come from the
  // looks stored beside it.
  QFile page(processedPage);
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
}
} // namespace

// Leaving the import without recording, during the batch or after it, leaves nothing of
// the import's making in the archive; the source images stay.
TEST_F(AddBookTest, LeavingAnImportLeavesNoTemporaryFolder) {
  ctx->paths.APP_PATH = QStringLiteral(QUILLON_BIN_DIR "/");
  ScriptedPrompts prompts;
  WritePage(QDir(source).filePath("IMG_0001.jpg"), true, 10);
  WritePage(QDir(source).filePath("IMG_0002.jpg"), true, 20);
  const QString temp = archive + "/00123/0045N_temp";
  QTest::keyClicks(Control<QLineEdit>(frm, "medtBookNo"), QStringLiteral("45"));
  frm->medtBookNoExit();

  // A folder left by someone else: Enter would not delete it; kept, and written into.
  ASSERT_TRUE(QDir().mkpath(temp));
  QFile notes(temp + "/notes.txt");
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.close();
  PromptScript::AnswerFolder(source);
  PromptScript::AnswerConfirm(TDialogAnswer::No);  // delete the existing folders?
  PromptScript::AnswerConfirm(TDialogAnswer::Yes); // go on over them?
  // Stopped while the pages are processed.
  WhenModal<TfrmAddBookConfirm>([](TfrmAddBookConfirm *d) {
    Control<QPushButton>(d, "btnOkMultiExe")->click();
    PromptScript::AnswerInfo(); // the run was stopped
    PromptScript::AnswerInfo(); // the folder stays for the file the import did not make
    Control<QPushButton>(d, "btnStop")->click();
  });
  Control<QPushButton>(frm, "btnSelectFolder")->click();
  ASSERT_EQ(PromptScript::ShownPrompts().size(), 5);
  EXPECT_EQ(PromptScript::ShownPrompts()[1].defaultAnswer, TDialogAnswer::No);
  EXPECT_EQ(PromptScript::ShownPrompts()[2].defaultAnswer, TDialogAnswer::Yes);
  EXPECT_TRUE(ShownTexts()[4].startsWith(
      QStringLiteral("فولدر موقت این دفتر به دلیل وجود فایلهای دیگر در آن حذف نشد:")));
  EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"notes.txt"});
  ASSERT_TRUE(QFile::remove(temp + "/notes.txt"));
  ASSERT_TRUE(QDir().rmdir(temp));

  // Processed, then left.
  PromptScript::AnswerFolder(source);
  WhenModal<TfrmAddBookConfirm>(
      [](TfrmAddBookConfirm *d) { Control<QPushButton>(d, "btnOkMultiExe")->click(); });
  Control<QPushButton>(frm, "btnSelectFolder")->click();
  ASSERT_EQ(Control<QTableWidget>(frm, "sgPages")->rowCount(), 2);
  ASSERT_TRUE(QFileInfo::exists(temp + "/IMG_0001.jpg"));
  PromptScript::AnswerConfirm(TDialogAnswer::Yes); // leave the import form
  Control<QPushButton>(frm, "btnCancel")->click();
  EXPECT_FALSE(frm->isVisible());
  EXPECT_FALSE(QFileInfo::exists(temp));
  EXPECT_EQ(QDir(archive + "/00123").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{});
  EXPECT_EQ(QDir(source).entryList(QDir::Files, QDir::Name),
            (QStringList{"IMG_0001.jpg", "IMG_0002.jpg"}));
}

TEST_F(AddBookTest, RepeatsAreMarkedFollowedDismissedAndCounted) {
  ScriptedPrompts prompts;
  const QString temp = archive + "/00123/0045N_temp";
  ASSERT_TRUE(QDir().mkpath(temp));
  // b.jpg and d.jpg show one page, a.jpg and c.jpg another.
  const std::pair<const char *, uint32_t> looks[] = {
      {"a.jpg", 1}, {"b.jpg", 2}, {"c.jpg", 1}, {"d.jpg", 2}, {"e.jpg", 3}};
  for (const auto &[name, seed] : looks)
    WriteLooks(QDir(temp).filePath(QLatin1String(name)), seed);
  frm->session().PageList = {Processed("a.jpg", 1), Processed("b.jpg", 1), Processed("c.jpg", 1),
                             Processed("d.jpg", 1), Processed("e.jpg", 1)};
  RenumberPages(frm->session().PageList, frm->session().MissedRowList, true, false);
  frm->LoadPageLooks();
  frm->ShowPages();
  QTableWidget *grid = Control<QTableWidget>(frm, "sgPages");
  const auto marks = [grid] {
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
      texts << grid->item(row, 2)->data(kRepeatRole).toString();
    return texts;
  };
  const QString note = QStringLiteral("احتمالاً تکرار ردیف ");
  EXPECT_EQ(marks(), (QStringList{note + "002", note + "003", note + "000", note + "001", ""}));
  EXPECT_FALSE(grid->item(4, 3)->data(Qt::DecorationRole).value<QPixmap>().isNull());

  // The verdict line names the other row; the button goes there and back.
  frm->SelectRow(2);
  EXPECT_TRUE(Control<QLabel>(frm, "pnlStatus")
                  ->text()
                  .startsWith(QStringLiteral("کیفیت تصویر مناسب است")));
  EXPECT_TRUE(Control<QLabel>(frm, "pnlStatus")->text().endsWith(note + "003"));
  Control<QPushButton>(frm, "btnJumpRepeat")->click();
  EXPECT_EQ(grid->currentRow(), 3);
  Control<QPushButton>(frm, "btnJumpRepeat")->click();
  EXPECT_EQ(grid->currentRow(), 1);

  // The marks go with their pages through a drag and a sort.
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 4));
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 0));
  EXPECT_EQ(Column(grid, 1), (QStringList{"e.jpg", "a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
  EXPECT_EQ(marks(), (QStringList{"", note + "003", note + "004", note + "001", note + "002"}));
  Control<QPushButton>(frm, "btnSortByName")->click();
  EXPECT_EQ(marks()[4], QString());

  // Dismissed, a pair is no longer marked; deleting one of a pair ends the other's mark.
  frm->SelectRow(1);
  Control<QPushButton>(frm, "btnDismissRepeat")->click();
  EXPECT_EQ(marks(), (QStringList{"", note + "003", "", note + "001", ""}));
  EXPECT_FALSE(Control<QPushButton>(frm, "btnJumpRepeat")->isEnabled());

  // Recording is not blocked; the confirmation counts what is left.
  WhenModal<TfrmImportBookConfirm>([](TfrmImportBookConfirm *d) {
    EXPECT_FALSE(Control<QLabel>(d, "lblRepeats")->isHidden());
    EXPECT_TRUE(Control<QLabel>(d, "lblRepeats")->text().endsWith(QStringLiteral(" 1")));
    Control<QPushButton>(d, "btnCancel")->click();
  });
  Control<QPushButton>(frm, "btnOk")->click();

  frm->SelectRow(4);
  Control<QPushButton>(frm, "btnDeletImage")->click();
  EXPECT_EQ(marks(), (QStringList{"", "", "", ""}));
  EXPECT_FALSE(QFileInfo::exists(temp + "/d.jpg.fingerprint"));
}

// The controls say what they do; the help button opens the manual through the opener, and
// a missing manual is told by name.
TEST_F(AddBookTest, ControlsSayWhatTheyDoAndHelpOpensTheManual) {
  ScriptedPrompts prompts;
  // Before an import the quality labels hold their captions alone; a count is added once pages are
  // shown.
  EXPECT_EQ(Control<QLabel>(frm, "lblGood")->text(), QStringLiteral(" خوب "));
  EXPECT_EQ(Control<QLabel>(frm, "lblNotBad")->text(), QStringLiteral(" قابل قبول "));
  EXPECT_EQ(Control<QLabel>(frm, "lblBad")->text(), QStringLiteral(" نامناسب "));
  for (const char *name : {"btnSortByDate", "btnSortByName", "btnSortByDigitPart", "btnMoveUp",
                           "btnMoveDown", "btnMoveN"}) {
    QPushButton *button = Control<QPushButton>(frm, name);
    EXPECT_FALSE(button->toolTip().isEmpty()) << name;
    // More than a letter or an arrow: a word of its own, or a picture.
    EXPECT_TRUE(button->text().size() > 2 || !button->icon().isNull()) << name;
  }
  EXPECT_TRUE(Control<QLabel>(frm, "lblZoom")->text().isEmpty()) << "no picture, no zoom";

  QStringList opened;
  // Replaced after the dialog was built, so the help button has to look the opener up in the
  // context when it is clicked. The path is recorded and no viewer is started.
  ctx->openDocument = [&opened](const QString &path) {
    opened << path;
    return true;
  };
  ASSERT_FALSE(QFile::exists(ctx->paths.HELP_FN));
  PromptScript::AnswerInfo();
  Control<QPushButton>(frm, "btnHelp")->click();
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(ShownTexts().last(), MissingManualText(ctx->paths.HELP_FN));
  EXPECT_TRUE(ShownTexts().last().startsWith(
      QStringLiteral("فایل راهنما (notary_user_manual.pdf) یافت نشد:")));
  // The opener is replaced, so the content is never read as a document; the existence of the file
  // decides.
  QFile manual(ctx->paths.HELP_FN);
  ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
  manual.write("%PDF-1.4\n");
  manual.close();
  Control<QPushButton>(frm, "btnHelp")->click();
  // One entry shows that the click without a manual opened nothing and the second click opened it
  // once.
  EXPECT_EQ(opened, QStringList{ctx->paths.HELP_FN});
}

// Each value of the import confirmation stands right after its caption.
TEST(TfrmImportBookConfirm, ValuesStandNextToTheirCaptions) {
  const TOffice office;
  TfrmImportBookConfirm d(office);
  TImportConfirmation summary;
  summary.code = kCode;
  summary.bookNo = QStringLiteral("0045");
  summary.bookTypeLabel = QStringLiteral("جاری-عادی");
  summary.duplicateLabel = QStringLiteral("خیر");
  // The numbers fit together: 120 pages counted from 000 end at 119, and 100 + 15 + 5 make 120.
  summary.pageCount = 120;
  summary.lastPage = QStringLiteral("119");
  summary.good = 100;
  summary.notBad = 15;
  summary.bad = 5;
  d.ShowSummary(summary);
  // Wider than the contents need, so that a layout which spreads captions and values apart would
  // show.
  d.resize(900, d.height());
  d.show();
  const std::pair<const char *, QString> lines[] = {
      {"lblBookType", QStringLiteral("نوع دفتر:")},
      {"lblPageCount", QStringLiteral("تعداد تصاویر این دفتر عبارتست از: ")},
      {"lblMissedCount", QStringLiteral("تعداد صفحات جاافتاده (غیر قابل تصویربرداری):")},
      {"lblGood", QStringLiteral("تعداد تصاویر با کیفیت مناسب:")},
      {"lblBad", QStringLiteral("تعداد تصاویر با کیفیت نامناسب:")}};
  for (const auto &[name, caption] : lines) {
    QLabel *value = Control<QLabel>(d, name);
    QLabel *captionLabel = nullptr;
    // The caption is found by its exact text, closing blanks included, so a changed wording fails
    // the assertion below with the name of the value.
    for (QLabel *label : d.findChildren<QLabel *>())
      if (label->text() == caption)
        captionLabel = label;
    ASSERT_NE(captionLabel, nullptr) << name;
    // Right to left: the value ends a few pixels before its caption begins.
    const int valueEnd = value->mapTo(&d, QPoint(value->width(), 0)).x();
    // Both edges are converted to the dialog's coordinates, since the labels may lie in different
    // parent widgets. If the value ends at 640, its caption must begin between 640 and 660.
    const int captionStart = captionLabel->mapTo(&d, QPoint(0, 0)).x();
    EXPECT_GE(captionStart - valueEnd, 0) << name;
    EXPECT_LE(captionStart - valueEnd, 20) << name;
    // The label must not be much wider than its text. Otherwise its edge could touch the caption
    // while the text stood far away.
    EXPECT_LE(value->width(), value->sizeHint().width() + 20) << name;
  }
}

// Typed lines that hold no row are refused, and the rows the book had stay with it: the
// import grid numbered by them is still true when the operator then cancels.
TEST(TfrmMissedRows, ARefusalKeepsTheBooksRows) {
  ScriptedPrompts prompts;
  TImportSession session;
  session.MissedRowList = {2, 3};
  TfrmMissedRows d(session);
  d.show();
  EXPECT_EQ(Control<QPlainTextEdit>(d, "memMissed")->toPlainText(), QStringLiteral("2\n3"));
  // None of the three lines is a row: one is no number, one is zero, one is negative.
  Control<QPlainTextEdit>(d, "memMissed")->setPlainText(QStringLiteral("x\n0\n-4"));
  PromptScript::AnswerInfo();
  Control<QPushButton>(d, "btnOk")->click();
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("شماره ردیف های جا افتاده را وارد کنید!"));
  Control<QPushButton>(d, "btnCancel")->click();
  EXPECT_FALSE(d.okClicked);
  EXPECT_EQ(session.MissedRowList, (TMissedRows{2, 3}));

  d.show();
  // One line without a number does not spoil the others: 7 and 9 are taken, and they replace the
  // earlier 2 and 3 instead of being added to them.
  Control<QPlainTextEdit>(d, "memMissed")->setPlainText(QStringLiteral("7\nx\n9"));
  Control<QPushButton>(d, "btnOk")->click();
  EXPECT_TRUE(d.okClicked);
  EXPECT_EQ(session.MissedRowList, (TMissedRows{7, 9}));
}

// Enter in the book number goes on to the type, as Tab does, and the number is padded as
// when the field is left; the default button is not pressed.
TEST_F(AddBookTest, EnterInTheBookNumberMovesToTheType) {
  ScriptedPrompts prompts;
  frm->activateWindow();
  // A widget gets keyboard focus only in an active window, so the focus checks below would mean
  // nothing without this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
  auto *number = Control<QLineEdit>(frm, "medtBookNo");
  number->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return number->hasFocus(); }, 5000));
  QTest::keyClicks(number, QStringLiteral("45"));
  QTest::keyClick(number, Qt::Key_Return);
  EXPECT_TRUE(Control<QComboBox>(frm, "cmbBookType")->hasFocus());
  EXPECT_EQ(number->text(), QStringLiteral("0045"));
  // No prompt at all shows that Enter stayed with the field and did not set off a button of the
  // dialog.
  EXPECT_TRUE(PromptScript::ShownPrompts().isEmpty()) << ShownTexts().join('|').toStdString();
  EXPECT_TRUE(frm->isVisible());

  // A number with a blank inside stays to be mended, as when Tab leaves it.
  number->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return number->hasFocus(); }, 5000));
  number->clear();
  QTest::keyClicks(number, QStringLiteral("4 5"));
  // Uses the number pad's key, where the first half of the test used the main one. The focus has
  // to stay in the field because "4 5" is not a finished number.
  QTest::keyClick(number, Qt::Key_Enter);
  EXPECT_TRUE(number->hasFocus());
  EXPECT_TRUE(frm->isVisible());
}

namespace {
// A processed page the view can show, with its look files: writing where seed puts it.
void WriteProcessedPage(const QString &processedPage, uint32_t seed) {
  WriteLooks(processedPage, seed);
  QImage page(900, 600, QImage::Format_RGB888);
  page.fill(QColor(235, 225, 200));
  QPainter painter(&page);
  std::mt19937 rng(seed);
  for (int k = 0; k < 40; ++k)
    painter.fillRect(int(rng() % 850), int(rng() % 580), 40, 8, QColor(30, 40, 120));
  painter.end();
  ASSERT_TRUE(page.save(processedPage, "JPG", 80));
}

// Offscreen, a dialog shown over the window is not always given the focus by itself, as
// a desktop's window manager gives it.
void TakeFocus(QWidget *window) {
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitFor(
      [window] {
        return QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget());
      },
      5000));
}

// A key pressed where the focus is, as the operator presses it. Offscreen, a window
// shown or shown again takes its focus a little later.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  (void)QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000);
  QWidget *focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key(key), modifiers);
}
} // namespace

class ReviewKeysTest : public AddBookTest {
protected:
  // The book's pages processed into its temporary folder; looks[i] is page i's seed.
  void Book(const std::vector<std::pair<int, uint32_t>> &statusAndLook) {
    temp = archive + "/00123/0045N_temp";
    ASSERT_TRUE(QDir().mkpath(temp));
    TPageList pages;
    for (size_t i = 0; i < statusAndLook.size(); ++i) {
      const QString name = QStringLiteral("IMG_%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
      WriteProcessedPage(QDir(temp).filePath(name), statusAndLook[i].second);
      TBookInfo bi = Processed(name, statusAndLook[i].first);
      if (bi.status == 3)
        bi.colorIsOk = 0;
      if (bi.status == 2)
        bi.lightStatus = 1;
      bi.l_avg = 100 - double(i);
      pages.push_back(bi);
    }
    frm->session().PageList = pages;
    frm->session().Renumber();
    frm->LoadPageLooks();
    frm->ShowPages();
    grid = Control<TReviewGrid>(frm, "lvPages");
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, 5000));
  }
  int Current() const { return grid->CurrentPage(); }
  QStringList Files() const {
    QStringList names;
    for (const TBookInfo &bi : frm->session().PageList)
      names << bi.file_name.text().mid(4, 2) + bi.row_duplicated.text();
    return names;
  }

  QString temp;
  TReviewGrid *grid = nullptr;
};

// The core task from the keyboard alone: a 20-page book with one grey page, found,
// replaced and taken on to recording, every action counted.
TEST_F(ReviewKeysTest, TwentyPagesAndOneReplacementInTenActions) {
  ScriptedPrompts prompts;
  std::vector<std::pair<int, uint32_t>> book;
  for (uint32_t i = 0; i < 20; ++i)
    book.push_back({i == 12 ? 3 : 1, 100 + i});
  Book(book);
  const QString retake = dir.filePath(QStringLiteral("retake.jpg"));
  WritePage(retake, true, 25);
  EXPECT_EQ(grid->count(), 20);
  EXPECT_EQ(Current(), 0);
  int actions = 0;

  Press(Qt::Key_F3); // 1: the page that needs looking at
  ++actions;
  EXPECT_EQ(Current(), 12);
  EXPECT_TRUE(
      Control<QLabel>(frm, "pnlStatus")->text().startsWith(QStringLiteral("تصویر رنگی نیست")));
  WhenModal<TfrmSwapImage>([&actions, retake](TfrmSwapImage *d) {
    EXPECT_EQ(d->page.bi_Index, 12);
    TakeFocus(d);
    PromptScript::AnswerFile(retake);
    Press(Qt::Key_Return); // 3: the chooser opens
    actions += 3;          // 4, 5: the file's name typed, Enter
    EXPECT_TRUE(Control<QPushButton>(d, "btnDoSwap")->hasFocus())
        << Control<QLabel>(d, "lblVerdict")->text().toStdString() << " focus: "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("none"));
    Press(Qt::Key_Return); // 6: taken
    ++actions;
  });
  Press(Qt::Key_F2); // 2
  ++actions;
  EXPECT_TRUE(frm->frmSwapImage()->isOk);
  EXPECT_EQ(Current(), 12) << "the place is kept";
  EXPECT_EQ(frm->session().PageList[12].status, 1);
  frm->activateWindow();
  EXPECT_TRUE(QTest::qWaitFor([this] { return grid->hasFocus(); }, 5000));
  EXPECT_EQ(frm->session().NextNeedingAttention(grid->ShownPages(), 12, true), -1);

  WhenModal<TfrmImportBookConfirm>([&actions](TfrmImportBookConfirm *d) {
    EXPECT_EQ(Control<QLabel>(d, "lblPageCount")->text(), QStringLiteral("20"));
    TakeFocus(d);
    Press(Qt::Key_Space); // 8: the head's statement
    ++actions;
    EXPECT_TRUE(Control<QCheckBox>(d, "chkConfirm")->isChecked());
    actions += 2; // 9: Enter records; 10: Enter closes the success message
    // The recording itself is another test's: here the confirmation is left.
    Control<QPushButton>(d, "btnCancel")->click();
  });
  Press(Qt::Key_Return, Qt::ControlModifier); // 7: on to recording
  ++actions;
  EXPECT_EQ(actions, 10);
  EXPECT_LE(actions, 12);
}

TEST_F(ReviewKeysTest, KeysFilterAndUndoKeepTheOperatorsPlace) {
  ScriptedPrompts prompts;
  // Page 2 repeats page 6; page 3 is unsuitable, page 5 acceptable.
  Book({{1, 1}, {1, 2}, {3, 3}, {1, 4}, {2, 5}, {1, 2}});
  EXPECT_EQ(Current(), 0);

  // Home and End; attention forwards and backwards, round the end.
  Press(Qt::Key_End);
  EXPECT_EQ(Current(), 5);
  Press(Qt::Key_Home);
  EXPECT_EQ(Current(), 0);
  const int visits[] = {1, 2, 4, 5, 1};
  for (int expected : visits) {
    Press(Qt::Key_F3);
    EXPECT_EQ(Current(), expected);
  }
  Press(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(Current(), 5);

  // The pair side by side, and only while the page has a partner.
  auto *beside = Control<TImageView>(frm, "ie2");
  EXPECT_TRUE(beside->isHidden());
  Press(Qt::Key_F5);
  EXPECT_FALSE(beside->isHidden());
  EXPECT_TRUE(beside->HasImage());
  Press(Qt::Key_Home);
  EXPECT_TRUE(beside->isHidden());
  Press(Qt::Key_F5);

  // The zoom stays while paging.
  auto *view = Control<TImageView>(frm, "ie1");
  ASSERT_TRUE(view->HasImage());
  const double fitted = view->Zoom();
  Press(Qt::Key_Plus);
  Press(Qt::Key_Plus);
  EXPECT_DOUBLE_EQ(view->Zoom(), fitted + 20);
  Press(Qt::Key_End);
  EXPECT_DOUBLE_EQ(view->Zoom(), fitted + 20);
  Press(Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(view->Zoom(), fitted + 10);

  // Not a repeat, undone.
  const auto repeatMarks = [this] {
    QStringList marks;
    for (int row = 0; row < grid->count(); ++row)
      marks << grid->item(row)->data(kRepeatRole).toString().right(3);
    return marks;
  };
  EXPECT_EQ(repeatMarks(), (QStringList{"", "005", "", "", "", "001"}));
  Press(Qt::Key_F6);
  EXPECT_EQ(repeatMarks(), (QStringList{"", "", "", "", "", ""}));
  EXPECT_EQ(Current(), 5);
  Press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(repeatMarks(), (QStringList{"", "005", "", "", "", "001"}));

  // Delete, without a question, and undo: the page, its files and the selection return.
  frm->SelectIndex(3);
  Press(Qt::Key_Delete);
  EXPECT_EQ(Files(), (QStringList{"01", "02", "03", "05", "06"}));
  EXPECT_FALSE(QFileInfo::exists(temp + "/IMG_04.jpg"));
  EXPECT_EQ(Current(), 3) << "the page after the deleted one";
  EXPECT_TRUE(Control<QLabel>(frm, "lblReviewNote")->text().contains(QStringLiteral("IMG_04.jpg")));
  Press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Files(), (QStringList{"01", "02", "03", "04", "05", "06"}));
  EXPECT_TRUE(QFileInfo::exists(temp + "/IMG_04.jpg"));
  EXPECT_EQ(Current(), 3);
  EXPECT_EQ(Column(Control<QTableWidget>(frm, "sgPages"), 0),
            (QStringList{"000", "001", "002", "003", "004", "005"}));

  // A move and a repeat mark, each undone, the selection on the page they concerned.
  Control<QPushButton>(frm, "btnMoveDown")->click();
  EXPECT_EQ(Files(), (QStringList{"01", "02", "03", "05", "04", "06"}));
  EXPECT_EQ(Current(), 4);
  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  Control<QPushButton>(frm, "btnRowIsDuplicate")->click();
  EXPECT_EQ(Files(), (QStringList{"01", "02", "03", "05", "04M", "06"}));
  EXPECT_EQ(Column(Control<QTableWidget>(frm, "sgPages"), 0),
            (QStringList{"000", "001", "002", "003", "003", "004"}));
  Press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Files(), (QStringList{"01", "02", "03", "05", "04", "06"}));
  EXPECT_EQ(Current(), 4);
  Control<QPushButton>(frm, "btnUndo")->click();
  EXPECT_EQ(Files(), (QStringList{"01", "02", "03", "04", "05", "06"}));
  EXPECT_EQ(Current(), 3);
  EXPECT_FALSE(Control<QPushButton>(frm, "btnUndo")->isEnabled());

  // The filter shows some pages; the order shows them worst first; rows stay.
  auto *filter = Control<QComboBox>(frm, "cmbFilter");
  const std::pair<int, std::vector<int>> filtered[] = {
      {1, {2}}, {2, {4}}, {3, {1, 5}}, {0, {0, 1, 2, 3, 4, 5}}};
  for (const auto &[item, pages] : filtered) {
    filter->setCurrentIndex(item);
    EXPECT_EQ(grid->ShownPages(), pages) << item;
  }
  EXPECT_EQ(filter->itemText(1), QStringLiteral("فقط نامناسب"));
  Control<QComboBox>(frm, "cmbOrder")->setCurrentIndex(1); // the darkest first
  EXPECT_EQ(grid->ShownPages(), (std::vector<int>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(Files(), (QStringList{"01", "02", "03", "04", "05", "06"}));
  EXPECT_EQ(Current(), 3) << "the selection outlives the view's changes";
  Press(Qt::Key_Home);
  EXPECT_EQ(Current(), 5);
  // In words, under the mouse.
  EXPECT_TRUE(grid->item(3)->toolTip().contains(QStringLiteral("تصویر رنگی نیست")));
  EXPECT_TRUE(grid->item(0)->toolTip().contains(QStringLiteral("احتمالاً تکرار ردیف 001")));

  // Plain Enter records nothing; Ctrl+Enter goes on to recording, refused here for the
  // grey page.
  Press(Qt::Key_Return);
  EXPECT_TRUE(PromptScript::ShownPrompts().size() == 1) << ShownTexts().join('|').toStdString();
  PromptScript::AnswerInfo();
  Press(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(ShownTexts().last().startsWith(QStringLiteral("برخی از تصاویر")))
      << ShownTexts().join('|').toStdString();
  EXPECT_TRUE(frm->isVisible());
}
