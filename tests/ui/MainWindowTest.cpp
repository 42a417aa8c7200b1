#include "UiTestSupport.h"
#include "catalogue/TdmNotary.h"
#include "core/AppConfig.h"
#include "core/KavoGlobal.h"
#include "core/Keys.h"
#include "support/Controls.h"
#include "ui/AppContext.h"
#include "ui/CustomDialogs.h"
#include "ui/DocumentOpener.h"
#include "ui/ElidedLabel.h"
#include "ui/NotaryListModel.h"
#include "ui/PathText.h"
#include "ui/TfrmAbout.h"
#include "ui/TfrmBackupOptions.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmNotaryInfo.h"
#include "ui/TfrmNotaryList.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The paths are rooted in the temporary folder, so each test starts without a catalogue,
    // backups or config.ini and leaves nothing for the next one.
    ctx = std::make_unique<TAppContext>(dm, TAppPaths::For(dir.path()));
    frm = std::make_unique<TfrmMain>(*ctx);
    // Ending the program is replaced by a flag, so a test can see that the end was requested while
    // the test process runs on. It has to be in place before show() can lead to it.
    frm->Terminate = [this] { terminated = true; };
  }
  // Members are destroyed from the bottom up: window, context, catalogue, then the folder. Keep
  // this order, since the window is built on the context, the context on the catalogue, and their
  // files lie in the folder.
  QTemporaryDir dir;
  TdmNotary dm{TKeys::Defaults()};
  std::unique_ptr<TAppContext> ctx;
  std::unique_ptr<TfrmMain> frm;
  bool terminated = false;
};

TEST_F(MainWindowTest, FromAnEmptyFolderToTheChosenOffice) {
  ScriptedPrompts prompts;
  ASSERT_TRUE(frm->CreateStep());
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("notary_db.ldat"))));
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("DB_BACKUPS"))).exists());
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("config.ini"))));

  const QString archive = dir.filePath(QStringLiteral("بایگانی"));
  WhenModal<TfrmNotaryList>([archive](TfrmNotaryList *list) {
    EXPECT_EQ(list->model()->rowCount(), 0);
    WhenModal<TfrmNotaryInfo>([archive](TfrmNotaryInfo *info) {
      QTest::keyClicks(Control<QLineEdit>(info, "edtNotary"), QStringLiteral("123"));
      info->edtNotaryExit();
      Control<QLineEdit>(info, "edtNotaryName")->setText(QStringLiteral("دفترخانه 'مرکزی'"));
      Control<QLineEdit>(info, "edtNIN")->setText(QStringLiteral("0012345679"));
      Control<QLineEdit>(info, "edtNotaryOwner")->setText(QStringLiteral("علی رضایی"));
      Control<QLineEdit>(info, "edtBookCount")->setText(QStringLiteral("64"));
      info->edtBookCountExit();
      PromptScript::AnswerFolder(archive);
      Control<QPushButton>(info, "btnSelectPath")->click();
      Control<QPushButton>(info, "btnOk")->click();
    });
    PromptScript::AnswerInfo(); // the warning about the code
    Control<QPushButton>(list, "btnAddNotary")->click();
    ASSERT_EQ(list->model()->rowCount(), 1);
    Control<QTableView>(list, "dbgNotary")->setCurrentIndex(list->model()->index(0, 0));
    Control<QPushButton>(list, "BitBtn1")->click();
  });
  frm->show();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !Control<QLabel>(frm, "lblNotaryCode")->text().isEmpty(); }, 10000));

  EXPECT_FALSE(terminated);
  EXPECT_EQ(Control<QLabel>(frm, "lblNotaryCode")->text(), QStringLiteral("00123"));
  EXPECT_EQ(Control<QLabel>(frm, "lblNotaryName")->text(), QStringLiteral("دفترخانه 'مرکزی'"));
  EXPECT_EQ(Control<QLabel>(frm, "lblFolder")->text(), LeftToRightText(archive));
  EXPECT_EQ(Control<QLabel>(frm, "sbVersion")->text(), QStringLiteral("نسخه: 1.0.2.0"));
  EXPECT_TRUE(Control<QLabel>(frm, "sbOrganisation")->text().isEmpty()) << "no name in config.ini";
  EXPECT_EQ(ctx->office.PaddedNin(), QStringLiteral("0012345679"));
  EXPECT_EQ(ctx->office.Person(), QStringLiteral("علی رضایی"));
  EXPECT_EQ(ShownTexts().first().left(10), QStringLiteral("هشدار مهم:"));
  EXPECT_EQ(LoadConfig(dir.filePath(QStringLiteral("config.ini"))).lastOffice,
            QStringLiteral("00123"))
      << "offered first at the next start";

  // F10 works while a grid has the focus.
  frm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
  QTableView *bookGrid = Control<QTableView>(frm, "dbgBook");
  bookGrid->setFocus();
  // The shortcut acts only once the focus change has gone through the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == bookGrid; }, 5000));
  const QString dataFolder = QDir::toNativeSeparators(dir.path() + QStringLiteral("/"));
  WhenModal<TfrmAbout>([dataFolder](TfrmAbout *about) {
    EXPECT_EQ(Control<QLabel>(about, "lblVersion")->text(), QStringLiteral(" نسخه: 1.0.2.0"));
    EXPECT_EQ(Control<QLabel>(about, "lblDataFolder")->text(), dataFolder)
        << "a writable folder keeps the data";
    Control<QPushButton>(about, "btnOk")->click();
  });
  QTest::keyClick(Control<QTableView>(frm, "dbgBook"), Qt::Key_F10);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !frm->frmAbout()->isVisible(); }, 5000));
  EXPECT_FALSE(Control<QLabel>(frm->frmAbout(), "lblVersion")->text().isEmpty())
      << "F10 opened the About box";

  // Closing: No keeps the window; the close box counts as Yes and asks about the backup.
  PromptScript::AnswerConfirm(TDialogAnswer::No);
  EXPECT_FALSE(frm->close());
  PromptScript::AnswerConfirm(TDialogAnswer::Cancel);
  PromptScript::AnswerConfirm(TDialogAnswer::No);
  EXPECT_TRUE(frm->close());
  EXPECT_EQ(ShownTexts().mid(ShownTexts().size() - 3),
            (QStringList{QStringLiteral("از برنامه خارج می شوید؟"),
                         QStringLiteral("از برنامه خارج می شوید؟"),
                         QStringLiteral("نسخه پشتیبان داده ها ایجاد شود؟")}));
}

// Esc on the backup question cancels the closing rather than leaving without a backup;
// the boxes are the real ones, answered with the keyboard.
TEST_F(MainWindowTest, EscOnTheClosingBackupQuestionKeepsTheWindow) {
  // No ScriptedPrompts here, so the questions appear as real QMessageBox windows and the handlers
  // below press the keys.
  ASSERT_TRUE(frm->CreateStep());
  QStringList asked;
  WhenModal<QMessageBox>([&asked](QMessageBox *leave) {
    asked << leave->text();
    WhenModal<QMessageBox>([&asked](QMessageBox *backup) {
      asked << backup->text();
      // With two buttons there is none for cancelling, so Esc must be told apart from both. Taken
      // as No, it would let the window close without a backup.
      EXPECT_EQ(backup->buttons().size(), 2);
      QTest::keyClick(backup, Qt::Key_Escape);
    });
    // Return presses the default button, which has to mean leaving; otherwise the backup question
    // would not follow.
    QTest::keyClick(leave, Qt::Key_Return);
  });
  EXPECT_FALSE(frm->close());
  EXPECT_EQ(asked, (QStringList{QStringLiteral("از برنامه خارج می شوید؟"),
                                QStringLiteral("نسخه پشتیبان داده ها ایجاد شود؟")}));
  EXPECT_EQ(frm->frmBackupOptions()->backupDone, false);
}

// Leaving the first list without an office asks for the end of the program, and the window must
// then close without its usual questions. No answers are queued, so the script has none to give if
// a prompt appears.
TEST_F(MainWindowTest, LeavingTheFirstListWithoutChoiceEndsSilently) {
  ScriptedPrompts prompts;
  ASSERT_TRUE(frm->CreateStep());
  WhenModal<TfrmNotaryList>(
      [](TfrmNotaryList *list) { Control<QPushButton>(list, "btnExit")->click(); });
  frm->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return terminated; }, 10000));
  EXPECT_TRUE(frm->close()) << "no closing questions";
  EXPECT_TRUE(PromptScript::ShownPrompts().isEmpty());
}

// The damaged file must be there before CreateStep, which would otherwise create a new catalogue
// in its place.
TEST_F(MainWindowTest, CatalogueThatCannotBeOpenedEndsWithTwoMessages) {
  ScriptedPrompts prompts;
  QFile junk(dir.filePath(QStringLiteral("notary_db.ldat")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // The content matters: SQLite takes an empty file for a new database, so the file needs bytes
  // that cannot be read as one.
  junk.write(QByteArray(8192, '\x11'));
  junk.close();
  PromptScript::AnswerInfo();
  PromptScript::AnswerInfo();
  EXPECT_FALSE(frm->CreateStep());
  ASSERT_EQ(ShownTexts().size(), 2);
  EXPECT_TRUE(ShownTexts()[0].startsWith(QStringLiteral("خطای ناشناخته:\r")));
  // Being longer than the prefix shows that the cause of the failure follows it.
  EXPECT_GT(ShownTexts()[0].size(), QStringLiteral("خطای ناشناخته:\r").size());
  EXPECT_EQ(ShownTexts()[1], QStringLiteral("امکان اجرای برنامه وجود ندارد!"));
}

TEST_F(MainWindowTest, RefusalsOfTheStartSayWhatIsWrongWithoutTheGeneralHeading) {
  ScriptedPrompts prompts;
  // keys.ini that cannot be read: a folder in its place.
  const QString keys = dir.filePath(QStringLiteral("keys.ini"));
  ASSERT_TRUE(QDir().mkdir(keys));
  PromptScript::AnswerInfo();
  PromptScript::AnswerInfo();
  EXPECT_FALSE(frm->CreateStep());
  ASSERT_EQ(ShownTexts().size(), 2);
  EXPECT_TRUE(ShownTexts()[0].startsWith(QStringLiteral("فایل کلیدهای برنامه (keys.ini)")))
      << ShownTexts()[0].toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("notary_db.ldat"))))
      << "refused before the catalogue is made";
  ASSERT_TRUE(QDir().rmdir(keys));

  // The catalogue held by a command of the command line.
  {
    TdmNotary cli{TKeys::Defaults()};
    ASSERT_TRUE(cli.OpenDatabase(ctx->paths.MAIN_DB_FN, TdmNotary::Access::Exclusive));
    PromptScript::AnswerInfo();
    PromptScript::AnswerInfo();
    EXPECT_FALSE(frm->CreateStep());
    ASSERT_EQ(ShownTexts().size(), 4);
    EXPECT_TRUE(ShownTexts()[2].startsWith(QStringLiteral("فایل اطلاعات برنامه در حال استفاده")))
        << ShownTexts()[2].toStdString();
    EXPECT_EQ(ShownTexts()[3], QStringLiteral("امکان اجرای برنامه وجود ندارد!"));
  }
  EXPECT_TRUE(frm->CreateStep());
}

// The backup is offered on the tenth book and not on the first nine, so the loop checks the count
// after each import.
TEST_F(MainWindowTest, EveryTenthImportedBookOffersTheAutomaticBackup) {
  ScriptedPrompts prompts;
  ASSERT_TRUE(frm->CreateStep());
  int backupsShown = 0;
  for (int book = 1; book <= 10; ++book) {
    if (book == 10)
      WhenModal<TfrmBackupOptions>([&](TfrmBackupOptions *b) {
        // The handler presses no button; AutoBackup is what tells the dialog to go ahead without
        // the user.
        ++backupsShown;
        EXPECT_TRUE(b->AutoBackup);
      });
    frm->BookImported();
    EXPECT_EQ(backupsShown, book == 10 ? 1 : 0) << "book " << book;
  }
  // The counter is not reset by the backup: it still stands at 10.
  EXPECT_EQ(frm->AddedBooklets, 10);
  EXPECT_TRUE(frm->frmBackupOptions()->backupDone);
  // Exactly one file also shows that starting the program made no backup of its own.
  EXPECT_EQ(QDir(dir.filePath("DB_BACKUPS")).entryList({"*.ldat"}, QDir::Files).size(), 1);
}

// The status bar names the organisation of config.ini; F1 and "راهنما" open the manual
// through the opener (a missing manual is told by name); the office's own data edited in the
// list shows when the same office is chosen again.
TEST_F(MainWindowTest, OrganisationHelpAndTheEditedOffice) {
  ScriptedPrompts prompts;
  {
    // The inner scope ends the life of QSettings, whose destructor writes the file to disk before
    // CreateStep reads it.
    QSettings ini(dir.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("CONFIG/organisation_name"), QStringLiteral("سازمان نمونه"));
  }
  ASSERT_TRUE(frm->CreateStep());
  EXPECT_EQ(Control<QLabel>(frm, "sbOrganisation")->text(), QStringLiteral("سازمان نمونه"));
  EXPECT_FALSE(Control<QPushButton>(frm, "btnEditExportFile")->text().isEmpty());
  // Written straight into the catalogue, which is possible only after CreateStep has opened it.
  ASSERT_TRUE(dm.CreateNotary("00123", "0012345679", QStringLiteral("علی رضایی"),
                              dir.filePath(QStringLiteral("a")), 4, QStringLiteral("یک")));
  // No row is selected first, unlike in the first test: with one office in the list, the button
  // must take that one.
  WhenModal<TfrmNotaryList>(
      [](TfrmNotaryList *list) { Control<QPushButton>(list, "BitBtn1")->click(); });
  frm->show();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Control<QLabel>(frm, "lblNotaryCode")->text() == "00123"; }, 10000));
  EXPECT_EQ(Control<QLabel>(frm, "lblNotaryName")->text(), QStringLiteral("یک"));

  QStringList opened;
  // Records the paths instead of starting a viewer, and returns true as if one had opened.
  ctx->openDocument = [&opened](const QString &path) {
    opened << path;
    return true;
  };
  frm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
  QTableView *bookGrid = Control<QTableView>(frm, "dbgBook");
  bookGrid->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == bookGrid; }, 5000));
  PromptScript::AnswerInfo();
  QTest::keyClick(bookGrid, Qt::Key_F1);
  EXPECT_EQ(ShownTexts().last(),
            QStringLiteral("فایل راهنما (notary_user_manual.pdf) یافت نشد:\r") +
                LeftToRightText(QDir::toNativeSeparators(ctx->paths.HELP_FN)));
  // A missing manual is reported without calling the opener at all.
  EXPECT_TRUE(opened.isEmpty());
  QFile manual(ctx->paths.HELP_FN);
  ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
  manual.write("%PDF-1.4\n");
  manual.close();
  QTest::keyClick(bookGrid, Qt::Key_F1);
  Control<QPushButton>(frm, "btnHelp")->click();
  // One entry from F1 and one from the button; the earlier F1, pressed without a manual, added
  // none.
  EXPECT_EQ(opened, QStringList(2, ctx->paths.HELP_FN));
  // Nothing to open PDF files with: the message says where the manual is.
  ctx->openDocument = [](const QString &) { return false; };
  PromptScript::AnswerInfo();
  Control<QPushButton>(frm, "btnHelp")->click();
  EXPECT_EQ(ShownTexts().last(),
            QStringLiteral("فایل راهنما (notary_user_manual.pdf) باز نشد. برنامه ای برای نمایش "
                           "فایلهای PDF نصب کنید.\r") +
                LeftToRightText(QDir::toNativeSeparators(ctx->paths.HELP_FN)));
  EXPECT_EQ(PromptScript::ShownPrompts().last().look, PromptScript::Look::Warning);

  const QString moved = dir.filePath(QStringLiteral("b"));
  WhenModal<TfrmNotaryList>([moved](TfrmNotaryList *list) {
    WhenModal<TfrmNotaryInfo>([moved](TfrmNotaryInfo *info) {
      Control<QLineEdit>(info, "edtNotaryName")->setText(QStringLiteral("دفترخانه یک"));
      PromptScript::AnswerFolder(moved);
      Control<QPushButton>(info, "btnSelectPath")->click();
      Control<QPushButton>(info, "btnOk")->click();
    });
    Control<QPushButton>(list, "BitBtn2")->click();
    Control<QPushButton>(list, "BitBtn1")->click();
  });
  // Called directly, it returns after the list has closed, so the checks below need no waiting.
  frm->btnConfigClick();
  // The code is the same as before, so the new name and folder show that choosing the current
  // office again reloads its data.
  EXPECT_EQ(ctx->office.code, QStringLiteral("00123"));
  EXPECT_EQ(Control<QLabel>(frm, "lblNotaryName")->text(), QStringLiteral("دفترخانه یک"));
  EXPECT_EQ(Control<QLabel>(frm, "lblFolder")->text(), LeftToRightText(moved));
  // A name as long as the form allows ends in "…" where the column is too narrow for it.
  auto *name = qobject_cast<TElidedLabel *>(Control<QLabel>(frm, "lblNotaryName"));
  ASSERT_NE(name, nullptr);
  // A name that fits is shown whole; this is the base for the narrow case below.
  EXPECT_EQ(name->ShownText(), name->text());
  const QString longName = QStringLiteral("دفترخانه اسناد رسمی شماره یکصد و بیست و سه تهران");
  name->setText(longName);
  // "…", or three full stops where the font has no ellipsis.
  EXPECT_TRUE(name->ShownText().endsWith(QChar(0x2026)) ||
              name->ShownText().endsWith(QStringLiteral("...")))
      << name->ShownText().toStdString();
  EXPECT_LT(name->ShownText().size(), longName.size());
  // Shortening affects the drawing alone: text() must still return the full name.
  EXPECT_EQ(name->text(), longName);
  EXPECT_LE(name->width(), 365);
  name->setText(QStringLiteral("دفترخانه یک"));
  EXPECT_EQ(ctx->office.save_path, moved);

  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  PromptScript::AnswerConfirm(TDialogAnswer::No);
  EXPECT_TRUE(frm->close());
}

// xdg-open is started before it knows whether anything views PDF files; what it
// answers decides, not that it started.
TEST(DocumentOpener, XdgOpenThatFindsNoViewerIsAFailure) {
  QTemporaryDir dir;
  const QString manual = dir.filePath(QStringLiteral("notary_user_manual.pdf"));
  const struct {
    const char *script;
    bool opened;
  } cases[] = {
      {"#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n", false},
      {"#!/bin/sh\nexit 4\n", false},
      {"#!/bin/sh\nexit 0\n", true},
  };
  for (const auto &c : cases) {
    const QString fake = dir.filePath(QStringLiteral("xdg-open"));
    QFile::remove(fake);
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.script);
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(OpenWithXdgOpen(fake, manual), c.opened) << c.script;
  }
}
