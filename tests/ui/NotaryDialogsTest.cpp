#include "UiTestSupport.h"
#include "catalogue/NotaryValidation.h"
#include "catalogue/SqlCipher.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/Office.h"
#include "support/Controls.h"
#include "support/TestCatalogue.h"
#include "ui/CustomDialogs.h"
#include "ui/NotaryListModel.h"
#include "ui/PathText.h"
#include "ui/TfrmNotaryInfo.h"
#include "ui/TfrmNotaryList.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Overwrites all six fields, so nothing is left over from an earlier case. setText does not run
// the steps for leaving a field, so the code stays unpadded here. The texts are UTF-8 because many
// of them are Persian.
void Fill(TfrmNotaryInfo &f, const char *code, const char *name, const char *nin,
          const char *person, const char *folder, const char *books) {
  Control<QLineEdit>(f, "edtNotary")->setText(QString::fromUtf8(code));
  Control<QLineEdit>(f, "edtNotaryName")->setText(QString::fromUtf8(name));
  Control<QLineEdit>(f, "edtNIN")->setText(QString::fromUtf8(nin));
  Control<QLineEdit>(f, "edtNotaryOwner")->setText(QString::fromUtf8(person));
  Control<QLineEdit>(f, "edtPath")->setText(QString::fromUtf8(folder));
  Control<QLineEdit>(f, "edtBookCount")->setText(QString::fromUtf8(books));
}
} // namespace

TEST(TfrmNotaryInfo, ConfirmChecksInOrderAndPutsTheFocusOnTheRefusedField) {
  ScriptedPrompts prompts;
  TfrmNotaryInfo f;
  f.show();
  struct Case {
    const char *code, *name, *nin, *person, *folder, *books, *message, *field;
  };
  const char *nin = "0012345679";
  const Case cases[] = {
      {"", "n", nin, "abcd", "/", "1", "کد دفترخانه را وارد کنید!", "edtNotary"},
      {"00000", "n", nin, "abcd", "/", "1", "کد دفترخانه را وارد کنید!", "edtNotary"},
      {"123", "  ", nin, "abcd", "/", "1", "نام دفترخانه را وارد کنید!", "edtNotaryName"},
      {"123", "n", " ", "abcd", "/", "1", "شماره ملی سردفتر را وارد کنید!", "edtNIN"},
      // The check digit is tested here, not on leaving the field.
      {"123", "n", "0012345678", "abcd", "/", "1", "شماره ملی وارد شده نامعتبر است!", "edtNIN"},
      {"123", "n", nin, "abc", "/", "1", "نام و نام خانوادگی  سردفتر را وارد کنید!",
       "edtNotaryOwner"},
      {"123", "n", nin, "abcd", " ", "1", "مسیر ذخیره فایل های تصویر را وارد کنید!", "edtPath"},
      // Stored so by the command line of an older version: relative to what?
      {"123", "n", nin, "abcd", "rel/dir", "1",
       "مسیر ذخیره فایل های تصویر باید مسیر کامل یک فولدر باشد!\rفولدر را دوباره انتخاب کنید.",
       "edtPath"},
      {"123", "n", nin, "abcd", "/", "", "تعداد دفاتر موجود در دفتر خانه را وارد کنید!",
       "edtBookCount"},
      // The package document separates its fields with "," and "$".
      {"123", "دفتر، یک,دو", nin, "abcd", "/", "1", "نویسه «,» در نام دفترخانه مجاز نیست!",
       "edtNotaryName"},
      {"123", "n", nin, "ab$cd", "/", "1", "نویسه «$» در نام و نام خانوادگی سردفتر مجاز نیست!",
       "edtNotaryOwner"},
      {"123", "n", nin, "ab\ncd", "/", "1", "نویسه خط جدید در نام و نام خانوادگی سردفتر مجاز نیست!",
       "edtNotaryOwner"},
      // 51 characters, as a paste would bring them: refused whole, not cut.
      {"123", "دفترخانه شماره یکصد و بیست و سه شهرستان نمونه ۱۲۳۴۵", nin, "abcd", "/", "1",
       "نام دفترخانه حداکثر 50 نویسه می تواند باشد؛ 51 نویسه وارد شده است!", "edtNotaryName"},
      // A typed folder must be one.
      {"123", "n", nin, "abcd", "/no/such/folder", "1", "فولدر وارد شده وجود ندارد:", "edtPath"},
      {"123", "n", nin, "abcd", "relative", "1",
       "مسیر ذخیره فایل های تصویر باید مسیر کامل یک فولدر باشد!\rفولدر را دوباره انتخاب کنید.",
       "edtPath"},
  };
  for (const Case &c : cases) {
    Fill(f, c.code, c.name, c.nin, c.person, c.folder, c.books);
    Control<QLineEdit>(f, "edtNotaryName")->setFocus();
    if (std::string(c.field) == "edtNotaryName")
      Control<QLineEdit>(f, "edtNotary")->setFocus();
    PromptScript::AnswerInfo();
    f.btnOkClick();
    QString expected = QString::fromUtf8(c.message);
    if (expected.endsWith(QLatin1Char(':'))) // the folder follows, kept left to right
      expected += QLatin1Char('\r') + LeftToRightText(QString::fromUtf8(c.folder));
    EXPECT_EQ(ShownTexts().last(), expected);
    EXPECT_EQ(PromptScript::ShownPrompts().last().look, PromptScript::Look::Warning);
    EXPECT_EQ(f.Action, 0);
    EXPECT_EQ(f.focusWidget(), Control<QLineEdit>(f, c.field)) << c.message;
  }
  Fill(f, "123", "n", nin, "abcd", "/", "3");
  f.btnOkClick();
  EXPECT_EQ(f.Action, 1);
}

// The names show their length against the limit while they are typed, and keep
// whatever was typed or pasted.
TEST(TfrmNotaryInfo, NamesCountTheirCharactersAgainstTheLimit) {
  TfrmNotaryInfo f;
  f.show();
  auto *name = Control<QLineEdit>(f, "edtNotaryName");
  auto *count = Control<QLabel>(f, "edtNotaryNameCount");
  EXPECT_EQ(count->text(), QStringLiteral("0 از 50 نویسه"));
  name->insert(QStringLiteral("دفتر یک")); // typed through an input method
  EXPECT_EQ(count->text(), QStringLiteral("7 از 50 نویسه"));
  EXPECT_TRUE(count->styleSheet().isEmpty());
  // 7 typed and 44 pasted characters make 51, one above the limit.
  name->insert(QString(44, QChar(0x0628))); // pasted
  EXPECT_EQ(name->text().length(), 51) << "nothing is cut";
  EXPECT_EQ(count->text(), QStringLiteral("51 از 50 نویسه"));
  EXPECT_TRUE(count->styleSheet().contains(QStringLiteral("color"))) << "red above the limit";
  QTest::keyClick(name, Qt::Key_Backspace);
  // Back at 50 the warning colour goes away: the limit itself is still allowed.
  EXPECT_TRUE(count->styleSheet().isEmpty());
  EXPECT_EQ(Control<QLabel>(f, "edtNotaryOwnerCount")->text(), QStringLiteral("0 از 50 نویسه"));
}

// Enter confirms from any field, also the one beside the folder chooser, and Esc leaves.
TEST(TfrmNotaryInfo, EnterConfirmsAndEscCancels) {
  ScriptedPrompts prompts; // a chooser opened by Enter would fail the test
  TfrmNotaryInfo f;
  for (const char *field : {"edtNotaryName", "edtBookCount"}) {
    f.show();
    Fill(f, "123", "n", "0012345679", "abcd", "/", "3");
    Control<QLineEdit>(f, field)->setFocus();
    QTest::keyClick(Control<QLineEdit>(f, field), Qt::Key_Return);
    EXPECT_EQ(f.Action, 1) << field;
    EXPECT_FALSE(f.isVisible()) << field;
  }
  f.show();
  Fill(f, "123", "n", "0012345679", "abcd", "/", "3");
  Control<QLineEdit>(f, "edtNotaryName")->setFocus();
  QTest::keyClick(Control<QLineEdit>(f, "edtNotaryName"), Qt::Key_Escape);
  EXPECT_EQ(f.Action, 0);
  EXPECT_FALSE(f.isVisible());
}

TEST(TfrmNotaryInfo, LeavingFields) {
  ScriptedPrompts prompts;
  TfrmNotaryInfo f;
  Control<QLineEdit>(f, "edtNotary")->setText(QStringLiteral("123"));
  f.edtNotaryExit();
  EXPECT_EQ(Control<QLineEdit>(f, "edtNotary")->text(), QStringLiteral("00123"));
  Control<QLineEdit>(f, "edtNotary")->clear();
  f.edtNotaryExit();
  EXPECT_EQ(Control<QLineEdit>(f, "edtNotary")->text(), QStringLiteral("00000"));

  for (const auto &[books, gb] : {std::pair{"5", "1"}, {"64", "12"}, {"100", "20"}, {"", "0"}}) {
    Control<QLineEdit>(f, "edtBookCount")->setText(QString::fromLatin1(books));
    f.edtBookCountExit();
    EXPECT_EQ(Control<QLabel>(f, "lblEstimatedSize")->text(),
              QStringLiteral("حجم تقریبی مورد نیاز برای ذخیره تصاویر = ") + QLatin1String(gb) +
                  QStringLiteral(" گیگا بایت "));
  }

  // A wrong national ID does not hold the focus with a box on leaving its field.
  f.show();
  Control<QLineEdit>(f, "edtNIN")->setText(QStringLiteral("0012345678"));
  Control<QLineEdit>(f, "edtNIN")->setFocus();
  Control<QLineEdit>(f, "edtNotaryOwner")->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(ShownTexts().isEmpty());
  f.hide();
}

// The folder may be typed or chosen; once chosen, Enter confirms instead of choosing again.
TEST(TfrmNotaryInfo, AChosenFolderIsConfirmedWithEnter) {
  ScriptedPrompts prompts;
  QTemporaryDir dir;
  TfrmNotaryInfo f;
  f.show();
  Fill(f, "123", "n", "0012345679", "abcd", "", "3");
  EXPECT_FALSE(Control<QLineEdit>(f, "edtPath")->isReadOnly());
  PromptScript::AnswerFolder(dir.path());
  Control<QPushButton>(f, "btnSelectPath")->click();
  EXPECT_EQ(Control<QLineEdit>(f, "edtPath")->text(), dir.path());
  QWidget *focused = f.focusWidget();
  ASSERT_NE(focused, nullptr);
  QTest::keyClick(focused, Qt::Key_Return);
  EXPECT_EQ(f.Action, 1);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.Entry().folder, dir.path());
}

class NotaryListTest : public ::testing::Test {
protected:
  // A failed ASSERT in SetUp makes the test body be skipped, so no test runs on a catalogue that
  // did not open.
  void SetUp() override { ASSERT_TRUE(OpenTestCatalogue(dm, dir)); }
  QTemporaryDir dir;
  TdmNotary dm{TKeys::Defaults()};
  TfrmNotaryInfo info;
  TOffice chosen;
};

// With no office to choose, the button must explain what is needed and leave chosen empty.
TEST_F(NotaryListTest, EmptyCatalogueAsksToChoose) {
  ScriptedPrompts prompts;
  TfrmNotaryList list(dm, info, chosen);
  list.show();
  EXPECT_EQ(list.model()->rowCount(), 0);
  PromptScript::AnswerInfo();
  list.BitBtn1Click();
  EXPECT_TRUE(chosen.code.isEmpty());
  EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral(
                              "برای ادامه کار باید کد دفتر خانه مورد نظر خود را انتخاب کنید!")});
  list.btnExitClick();
}

// The list opens on the office chosen last: the one of this run, else the one remembered.
TEST_F(NotaryListTest, OpensOnTheOfficeChosenLast) {
  ScriptedPrompts prompts;
  for (const char *code : {"00001", "00002", "00003"})
    ASSERT_TRUE(dm.CreateNotary(code, "0000000000", "Reza Karimi", "/a", 3, QStringLiteral("ن")));
  TfrmNotaryList list(dm, info, chosen);
  list.PreferredOffice = QStringLiteral("00002");
  list.show();
  Control<QTimer>(list, "Timer1")->stop();
  EXPECT_EQ(Control<QTableView>(list, "dbgNotary")->currentIndex().row(), 1);
  QApplication::processEvents();
  EXPECT_FALSE(Control<QTableView>(list, "dbgNotary")->horizontalScrollBar()->isVisible());
  EXPECT_EQ(list.model()->index(0, NotaryListModel::FolderColumn).data(Qt::ToolTipRole),
            QStringLiteral("/a"));
  Control<QTableView>(list, "dbgNotary")->setCurrentIndex(list.model()->index(2, 0));
  list.BitBtn1Click();
  EXPECT_EQ(chosen.code, QStringLiteral("00003"));
  list.show();
  Control<QTimer>(list, "Timer1")->stop();
  EXPECT_EQ(Control<QTableView>(list, "dbgNotary")->currentIndex().row(), 2);
  list.btnExitClick();

  // A remembered office no longer in the list: the first is offered.
  TOffice none;
  TfrmNotaryList fresh(dm, info, none);
  fresh.PreferredOffice = QStringLiteral("00009");
  fresh.show();
  Control<QTimer>(fresh, "Timer1")->stop();
  EXPECT_EQ(Control<QTableView>(fresh, "dbgNotary")->currentIndex().row(), 0);
  fresh.btnExitClick();
}

TEST_F(NotaryListTest, ReminderForOfficesWithoutNameEveryTimeTheListShows) {
  ScriptedPrompts prompts;
  ASSERT_TRUE(dm.CreateNotary("00001", "0000000000", "Reza", "/a", 3, ""));
  TfrmNotaryList list(dm, info, chosen);
  for (int round = 1; round <= 2; ++round) {
    PromptScript::AnswerInfo();
    list.show();
    // The reminder comes some time after show(), so the test waits until its queued answer has
    // been used.
    EXPECT_TRUE(QTest::qWaitFor([&] { return PromptScript::Pending() == 0; }, 3000));
    // The total equals the round, so each showing brings exactly one reminder.
    EXPECT_EQ(PromptScript::ShownPrompts().size(), round);
    list.hide();
  }
}

// A refused creation is shown over the data dialog, which keeps what was typed.
TEST_F(NotaryListTest, CreateShowsWhyItFailedAndKeepsTheTypedData) {
  ScriptedPrompts prompts;
  ASSERT_TRUE(
      dm.CreateNotary("00007", "0000000000", "Reza Karimi", "/a", 3, QStringLiteral("هفت")));
  TfrmNotaryList list(dm, info, chosen);
  list.show();
  Control<QTimer>(list, "Timer1")->stop();

  const auto tryCreate = [&](const char *code, QString *keptName) {
    WhenModal<TfrmNotaryInfo>([keptName, code](TfrmNotaryInfo *f) {
      Fill(*f, code, "دفتر نو", "0012345679", "Ali Ahmadi", "/", "2");
      PromptScript::AnswerInfo();
      Control<QPushButton>(f, "btnOk")->click();
      EXPECT_TRUE(f->isVisible()) << "the dialog stays open";
      *keptName = Control<QLineEdit>(f, "edtNotaryName")->text();
      Control<QPushButton>(f, "btnCancel")->click();
    });
    PromptScript::AnswerInfo(); // the reminder that the code cannot be changed later
    Control<QPushButton>(list, "btnAddNotary")->click();
  };
  QString kept;
  tryCreate("7", &kept);
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("دفترخانه با کد 00007 قبلاً تعریف شده است!"));
  EXPECT_EQ(kept, QStringLiteral("دفتر نو"));

  ASSERT_EQ(sqlite3_exec(dm.handle(),
                         "CREATE TRIGGER refuse BEFORE INSERT ON NOTARY "
                         "BEGIN SELECT RAISE(ABORT, 'office table is locked by test'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  tryCreate("8", &kept);
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("office table is locked by test"));
  EXPECT_EQ(list.model()->rowCount(), 1);
  list.btnExitClick();
}

TEST_F(NotaryListTest, EditKeepsTheCodeAndDeleteAsksFirst) {
  ScriptedPrompts prompts;
  ASSERT_TRUE(
      dm.CreateNotary("00007", "0000000000", "Reza Karimi", "/a", 3, QStringLiteral("هفت")));
  TfrmNotaryList list(dm, info, chosen);
  list.show();
  Control<QTimer>(list, "Timer1")->stop();
  ASSERT_EQ(list.model()->rowCount(), 1);

  WhenModal<TfrmNotaryInfo>([](TfrmNotaryInfo *f) {
    EXPECT_TRUE(Control<QLineEdit>(f, "edtNotary")->isReadOnly());
    EXPECT_EQ(Control<QLineEdit>(f, "edtNotary")->text(), QStringLiteral("00007"));
    EXPECT_EQ(Control<QLineEdit>(f, "edtNotaryName")->text(), QStringLiteral("هفت"));
    Control<QLineEdit>(f, "edtNotaryName")->setText(QStringLiteral("دفترخانه هفت"));
    Control<QLineEdit>(f, "edtBookCount")->setText(QStringLiteral("12"));
    Control<QPushButton>(f, "btnOk")->click();
  });
  Control<QPushButton>(list, "BitBtn2")->click();
  ASSERT_EQ(list.model()->rowCount(), 1);
  EXPECT_EQ(list.model()->Rows()[0].notary_name, QStringLiteral("دفترخانه هفت"));
  EXPECT_EQ(list.model()->Rows()[0].book_count, 12);

  PromptScript::AnswerConfirm(TDialogAnswer::No);
  Control<QPushButton>(list, "btnDeleteNotary")->click();
  EXPECT_EQ(list.model()->rowCount(), 1);
  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  Control<QPushButton>(list, "btnDeleteNotary")->click();
  EXPECT_EQ(list.model()->rowCount(), 0);
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("آیا از حذف دفترخانه شماره 00007 اطمینان دارید؟ "));
  EXPECT_EQ(PromptScript::ShownPrompts().last().defaultAnswer, TDialogAnswer::No);
}

TEST_F(NotaryListTest, AnOfficeWithBooksSaysWhatItHoldsAndAsksTwice) {
  ScriptedPrompts prompts;
  ASSERT_TRUE(
      dm.CreateNotary("00007", "0000000000", "Reza Karimi", "/a", 3, QStringLiteral("هفت")));
  ASSERT_TRUE(dm.CreateBook({"00007", "0001", "N", ""}, "14030215", 20, 1, 20, false, {}));
  ASSERT_TRUE(dm.CreateBook({"00007", "0002", "F", ""}, "14030215", 5, 1, 5, false, {}));
  TfrmNotaryList list(dm, info, chosen);
  list.show();
  Control<QTimer>(list, "Timer1")->stop();
  const QString first = QStringLiteral("آیا از حذف دفترخانه شماره 00007 اطمینان دارید؟ \rاین "
                                       "دفترخانه 2 دفتر با 25 تصویر دارد که دیگر در هیچ فهرستی "
                                       "نشان داده نخواهند شد.");
  const QString second = QStringLiteral(
      "دفترخانه شماره 00007 دارای 2 دفتر ثبت شده است.\rآیا باز هم این دفترخانه حذف شود؟");

  // A Yes to the first question alone keeps the office; so does any other answer.
  for (const TDialogAnswer answer : {TDialogAnswer::No, TDialogAnswer::Cancel}) {
    PromptScript::AnswerConfirm(TDialogAnswer::Yes);
    PromptScript::AnswerConfirm(answer);
    Control<QPushButton>(list, "btnDeleteNotary")->click();
    EXPECT_EQ(list.model()->rowCount(), 1);
  }
  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  PromptScript::AnswerConfirm(TDialogAnswer::Yes);
  Control<QPushButton>(list, "btnDeleteNotary")->click();
  EXPECT_EQ(list.model()->rowCount(), 0);
  const auto &shown = PromptScript::ShownPrompts();
  ASSERT_EQ(shown.size(), 6);
  for (int i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].text, i % 2 == 0 ? first : second);
    EXPECT_EQ(shown[i].defaultAnswer, TDialogAnswer::No) << "Enter keeps the office";
  }
}
