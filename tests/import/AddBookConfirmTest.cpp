#include "ui/TfrmAddBookConfirm.h"

#include "FakeImageProcessor.h"
#include "TestApplication.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "import/BatchProcessor.h"
#include "import/ImportSession.h"
#include "import/ProcessedPageCount.h"
#include "support/Controls.h"
#include "ui/AppContext.h"
#include "ui/TfrmCameraHint.h"
#include "ui/UiTestSupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>

namespace {

class AddBookConfirmTest : public ::testing::Test {
protected:
  // Runs after the members are built, so m_dialog already exists when the paths, office data and
  // pages are filled in. The tests therefore depend on the dialog reading m_ctx and m_session when
  // it is used, not when it is constructed.
  void SetUp() override {
    ASSERT_TRUE(InstallFakeImageProcessor(m_app.path()));
    m_ctx.paths.APP_PATH = m_app.path() + "/";
    m_ctx.office.save_path = m_archive.path();
    m_ctx.office.code = "12345";
    // nin and code are later joined in this order for the processor: "0012345678" and "12345" give
    // the argument "001234567812345".
    m_ctx.office.nin = "0012345678";
    m_session.PageList.assign(3, TBookInfo{});
    const char *names[] = {"a.jpg", "b.png", "c.tif"};
    for (size_t i = 0; i < m_session.PageList.size(); ++i) {
      m_session.PageList[i].book_number.setText("0012");
      m_session.PageList[i].book_type.setText("N");
      m_session.PageList[i].file_name.setText(names[i]);
      m_session.PageList[i].status = 1;
    }
    // The folder is derived from the office and the first page, so save_path, code, book number
    // and type must be set before this point.
    m_temp =
        BookKeyOf(m_ctx.office.code, m_session.PageList[0]).TempFolderPath(m_ctx.office.save_path);
    QDir().mkpath(m_temp);
    for (const char *name : names)
      QFile(QDir(m_temp).filePath(name)).open(QIODevice::WriteOnly);
    // Snapshot for PageListUnchanged(), taken last so that it holds the names and the status of 1.
    m_before = m_session.PageList;
  }
  // The variables belong to the whole test process and are inherited by child processes, so one
  // left set would change how the fake behaves in the next test.
  void TearDown() override {
    unsetenv("FAKE_IP_01");
    unsetenv("FAKE_IP_PAGES");
  }

  // Compares the records as raw bytes, so a change in any field counts, not only in the ones these
  // tests set. The size is checked first to keep memcmp within both buffers.
  bool PageListUnchanged() const {
    return m_session.PageList.size() == m_before.size() &&
           std::memcmp(m_session.PageList.data(), m_before.data(),
                       m_session.PageList.size() * sizeof(TBookInfo)) == 0;
  }

  // Order matters here: members are built from top to bottom and destroyed in reverse. m_ctx needs
  // m_dm, m_dialog needs m_ctx and m_session, and the temporary folders are removed only after the
  // dialog is gone.
  QTemporaryDir m_app;
  QTemporaryDir m_archive;
  QString m_temp;
  TPageList m_before;
  TdmNotary m_dm{TKeys::Defaults()};
  TAppContext m_ctx{m_dm, TAppPaths()};
  TImportSession m_session;
  TfrmAddBookConfirm m_dialog{m_ctx, m_session};
};

} // namespace

// Selects position 2 and hides the dialog first, so the second show() has something to reset.
// Without that step a dialog that kept its old choice would pass as well.
TEST_F(AddBookConfirmTest, OpensReadyWithTheFirstTextPosition) {
  m_dialog.show();
  Control<QRadioButton>(m_dialog, "rgTextPosition2")->click();
  EXPECT_EQ(m_dialog.textPosition, 2);
  m_dialog.hide();

  m_dialog.show();
  EXPECT_EQ(m_dialog.windowTitle(), QStringLiteral("تأیید تصاویر دفتر"));
  EXPECT_TRUE(Control<QPushButton>(m_dialog, "btnOkMultiExe")->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(m_dialog, "btnClose")->isEnabled());
  EXPECT_TRUE(Control<QGroupBox>(m_dialog, "rgTextPosition")->isEnabled());
  EXPECT_EQ(m_dialog.textPosition, 0);
  EXPECT_TRUE(Control<QRadioButton>(m_dialog, "rgTextPosition0")->isChecked());
  EXPECT_FALSE(Control<QLabel>(m_dialog, "lblProgress")->isVisible());
  EXPECT_FALSE(Control<QLabel>(m_dialog, "lblCurrentProcess")->isVisible());
  EXPECT_TRUE(Control<QLabel>(m_dialog, "lblNumThread")->text().isEmpty());
  EXPECT_FALSE(m_dialog.OkClicked);
}

TEST_F(AddBookConfirmTest, ProcessedRecordsReplaceThePageList) {
  setenv("FAKE_IP_01", "mark", 1);
  ScriptedPrompts prompts;
  m_dialog.show();
  Control<QRadioButton>(m_dialog, "rgTextPosition1")->click();
  QTest::mouseClick(Control<QPushButton>(m_dialog, "btnOkMultiExe"), Qt::LeftButton);
  EXPECT_FALSE(Control<QPushButton>(m_dialog, "btnClose")->isEnabled());
  EXPECT_TRUE(Control<QLabel>(m_dialog, "lblNumThread")
                  ->text()
                  .startsWith(QStringLiteral("تعداد پردازشگر: ")));
  ASSERT_TRUE(WaitFor([&] { return !m_dialog.isVisible(); }, 10000));

  EXPECT_TRUE(m_dialog.OkClicked);
  EXPECT_EQ(m_dialog.result(), QDialog::Accepted);
  ASSERT_EQ(m_session.PageList.size(), 3u);
  // The pages went in with status 1, so a 2 shows that the list came from the processor's result
  // file and is not the old one kept.
  EXPECT_EQ(m_session.PageList[0].status, 2);
  EXPECT_EQ(Control<QLabel>(m_dialog, "lblCurrentProcess")->text(), QStringLiteral("3 از 3"));
  EXPECT_EQ(Control<QProgressBar>(m_dialog, "pbProgress")->value(), 3);
  QFile args(QDir(m_temp).filePath("01.args"));
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  // The national ID and office code, the text position, then the run token of this batch.
  const QList<QByteArray> words = args.readAll().trimmed().split(' ');
  // Words are counted from the end, so the range number and folder path in front of them don't
  // matter. The "1" is the position picked with rgTextPosition1.
  ASSERT_GE(words.size(), 3);
  EXPECT_EQ(words[words.size() - 3], "001234567812345");
  EXPECT_EQ(words[words.size() - 2], "1");
  EXPECT_FALSE(words.last().isEmpty());
}

// The processor writes one page at a time and waits (less than the completion check's
// interval) until the dialog shows it; the count reaches 3 before the dialog hands the list over.
TEST_F(AddBookConfirmTest, ProgressShowsEachProcessedPage) {
  // SetUp() already created these files, and a page counts as processed once its file exists. Left
  // in place, they would make the count start at 3 instead of climbing from 1.
  for (const TBookInfo &page : m_session.PageList)
    QFile::remove(QDir(m_temp).filePath(page.file_name.text()));
  setenv("FAKE_IP_01", "onebyone", 1);
  setenv("FAKE_IP_PAGES", "a.jpg b.png c.tif", 1);
  ScriptedPrompts prompts;
  m_dialog.show();
  QTest::mouseClick(Control<QPushButton>(m_dialog, "btnOkMultiExe"), Qt::LeftButton);
  auto *progress = Control<QLabel>(m_dialog, "lblCurrentProcess");
  QStringList shown;
  for (int done = 1; done <= 3; ++done) {
    const QString expected = ProcessedPagesText(done, 3);
    ASSERT_TRUE(WaitFor([&] { return progress->text() == expected; }, 10000)) << done;
    shown << progress->text();
    EXPECT_EQ(Control<QProgressBar>(m_dialog, "pbProgress")->value(), done);
    // Tells the waiting processor that the count was seen. For done = 1 this creates seen-a.jpg,
    // after which b.png may be written.
    QFile(QDir(m_temp).filePath(QStringLiteral("seen-") +
                                m_session.PageList[size_t(done - 1)].file_name.text()))
        .open(QIODevice::WriteOnly);
  }
  ASSERT_TRUE(WaitFor([&] { return !m_dialog.isVisible(); }, 10000));
  EXPECT_TRUE(m_dialog.OkClicked);
  EXPECT_EQ(shown, (QStringList{"1 از 3", "2 از 3", "3 از 3"}));
  QFile log(QDir(m_temp).filePath("01.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(log.readAll(), QByteArray("acked a.jpg\nacked b.png\nacked c.tif\n"));
}

TEST_F(AddBookConfirmTest, FailedPagesAreShownAndTheListStays) {
  setenv("FAKE_IP_01", "fail1", 1);
  ScriptedPrompts prompts;
  // The answer is prepared before the click because the message appears while the test is waiting
  // for the dialog to close.
  PromptScript::AnswerInfo();
  m_dialog.show();
  QTest::mouseClick(Control<QPushButton>(m_dialog, "btnOkMultiExe"), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !m_dialog.isVisible(); }, 10000));
  EXPECT_FALSE(m_dialog.OkClicked);
  EXPECT_TRUE(PageListUnchanged());
  ASSERT_EQ(ShownTexts().size(), 1);
  EXPECT_TRUE(ShownTexts()[0].contains(QStringLiteral("b.png: PNG file is corrupt")));
}

TEST_F(AddBookConfirmTest, ClosingWhileProcessingStopsTheProcesses) {
  setenv("FAKE_IP_01", "sleep", 1);
  ScriptedPrompts prompts;
  m_dialog.show();
  QTest::mouseClick(Control<QPushButton>(m_dialog, "btnOkMultiExe"), Qt::LeftButton);
  ASSERT_TRUE(m_dialog.isProcessing());
  // The process writes this file once it is running. Waiting for it ensures that close() has a
  // live process to stop, and the run token is read from it further down.
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(QDir(m_temp).filePath("01.args")); }, 5000));
  PromptScript::AnswerInfo();
  m_dialog.close();
  EXPECT_FALSE(m_dialog.isProcessing());
  EXPECT_FALSE(m_dialog.OkClicked);
  EXPECT_EQ(ShownTexts(), QStringList{ProcessingStoppedText()});
  EXPECT_TRUE(ShownTexts()[0].startsWith(QStringLiteral("پردازش تصاویر متوقف شد.")));

  // A result that turns up afterwards is not taken.
  TPageList late = m_before;
  // Status 3 makes this list differ from the snapshot, so PageListUnchanged() would notice if it
  // were taken.
  late[0].status = 3;
  QFile args(QDir(m_temp).filePath("01.args"));
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  const QString runToken = QString::fromUtf8(args.readAll().trimmed()).section(' ', -1);
  // The file carries the token of the stopped run, so its name is exactly what the dialog was
  // waiting for. It has to be ignored because of the stop, not because of a wrong name.
  WriteExchangeFile(RangeFileName(m_temp, 1, ".res", runToken), late.data(), late.size());
  WaitFor([] { return false; }, 300);
  EXPECT_TRUE(PageListUnchanged());
}

// The run can be stopped from a button of its own, shown only while the pages are processed.
TEST_F(AddBookConfirmTest, TheStopButtonIsShownWhileProcessingAndStopsTheRun) {
  setenv("FAKE_IP_01", "sleep", 1);
  ScriptedPrompts prompts;
  m_dialog.show();
  auto *stop = Control<QPushButton>(m_dialog, "btnStop");
  EXPECT_FALSE(stop->isVisible());
  QTest::mouseClick(Control<QPushButton>(m_dialog, "btnOkMultiExe"), Qt::LeftButton);
  ASSERT_TRUE(m_dialog.isProcessing());
  EXPECT_TRUE(stop->isVisible());
  EXPECT_TRUE(stop->isEnabled());
  EXPECT_EQ(stop->text(), QStringLiteral("توقف پردازش"));
  PromptScript::AnswerInfo();
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_FALSE(m_dialog.isProcessing());
  EXPECT_FALSE(m_dialog.isVisible());
  EXPECT_FALSE(m_dialog.OkClicked);
  EXPECT_EQ(ShownTexts(), QStringList{ProcessingStoppedText()});
  EXPECT_TRUE(PageListUnchanged());
  m_dialog.show();
  EXPECT_FALSE(stop->isVisible()) << "a new showing starts ready";
  m_dialog.hide();
}

TEST_F(AddBookConfirmTest, ProcessorThatCannotStart) {
  // The archive folder holds no processor, so the start fails within the click itself and the
  // message can be checked without waiting.
  m_ctx.paths.APP_PATH = m_archive.path() + "/";
  ScriptedPrompts prompts;
  PromptScript::AnswerInfo();
  m_dialog.show();
  QTest::mouseClick(Control<QPushButton>(m_dialog, "btnOkMultiExe"), Qt::LeftButton);
  EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("امکان اجرای پردازش تصویر وجود ندارد!")});
  EXPECT_FALSE(Control<QPushButton>(m_dialog, "btnOkMultiExe")->isEnabled());
  m_dialog.close();
  EXPECT_FALSE(m_dialog.OkClicked);
  EXPECT_TRUE(PageListUnchanged());
}

TEST_F(AddBookConfirmTest, CameraWarningOpensTheApprovedCameraNotice) {
  Control<QLabel>(m_dialog, "lblWarning")->setText("warning");
  Control<QFrame>(m_dialog, "pnlWarning")->setVisible(true);
  m_dialog.show();
  QString caption;
  // Registered before the click, since the notice is modal and the click returns only after its OK
  // button has been pressed.
  WhenModal<TfrmCameraHint>([&](TfrmCameraHint *hint) {
    caption = hint->windowTitle();
    Control<QPushButton>(hint, "btnOk")->click();
  });
  QTest::mouseClick(Control<QPushButton>(m_dialog, "btnCameraHelp"), Qt::LeftButton);
  EXPECT_EQ(caption, QStringLiteral("نوع دوربین مورد تأیید"));

  // Emptied so that the caption from the first opening can't satisfy the last check if the label
  // opens nothing.
  caption.clear();
  WhenModal<TfrmCameraHint>([&](TfrmCameraHint *hint) {
    caption = hint->windowTitle();
    Control<QPushButton>(hint, "btnOk")->click();
  });
  QTest::mouseClick(Control<QLabel>(m_dialog, "lblWarning"), Qt::LeftButton);
  EXPECT_FALSE(caption.isEmpty());
}
