#include "ui/CustomDialogs.h"
#include "UiTestSupport.h"
#include "ui/FileChooser.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {
// Sorted, so the comparison does not depend on the order in which the box lists its buttons.
QStringList ButtonTexts(QMessageBox *box) {
  QStringList texts;
  for (QAbstractButton *b : box->buttons())
    texts << b->text();
  texts.sort();
  return texts;
}

// Shows the box modally and lets act() answer it from inside the modal loop.
TDialogAnswer Answer(bool withCancel, std::function<void(QMessageBox *)> act) {
  std::unique_ptr<QMessageBox> box(BuildConfirmDialog(QStringLiteral("پرسش؟"), withCancel));
  // Started before exec(), so the timer fires inside the modal loop. The captured references stay
  // valid because exec() returns before this function does.
  QTimer::singleShot(20, [&] { act(box.get()); });
  const int result = box->exec();
  return ConfirmAnswer(box.get(), result);
}
} // namespace

TEST(CustomDialogs, ConfirmLook) {
  std::unique_ptr<QMessageBox> two(BuildConfirmDialog(QStringLiteral("خروج؟"), false));
  EXPECT_EQ(two->windowTitle(), QStringLiteral("دریافت تاییدیه کاربر"));
  EXPECT_EQ(two->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(two->icon(), QMessageBox::Question);
  EXPECT_EQ(ButtonTexts(two.get()), (QStringList{QStringLiteral("بله"), QStringLiteral("خیر")}));
  EXPECT_EQ(two->defaultButton()->text(), QStringLiteral("بله"));
  EXPECT_EQ(two->escapeButton()->text(), QStringLiteral("خیر"));

  // A yes/no question offers two buttons also where Esc answers Cancel.
  std::unique_ptr<QMessageBox> withCancel(BuildConfirmDialog(QStringLiteral("حذف؟"), true));
  EXPECT_EQ(ButtonTexts(withCancel.get()),
            (QStringList{QStringLiteral("بله"), QStringLiteral("خیر")}));
  std::unique_ptr<QMessageBox> three(BuildConfirmOrCancelDialog(QStringLiteral("جایگزین شود؟")));
  EXPECT_EQ(three->buttons().size(), 3);
  EXPECT_EQ(three->escapeButton()->text(), QStringLiteral("انصراف"));
  // A question whose Yes loses something is answered No by Enter.
  std::unique_ptr<QMessageBox> destructive(
      BuildConfirmDialog(QStringLiteral("حذف؟"), true, TDialogAnswer::No));
  EXPECT_EQ(destructive->defaultButton()->text(), QStringLiteral("خیر"));
  std::unique_ptr<QMessageBox> threeNo(
      BuildConfirmOrCancelDialog(QStringLiteral("حذف؟"), TDialogAnswer::No));
  EXPECT_EQ(threeNo->defaultButton()->text(), QStringLiteral("خیر"));

  std::unique_ptr<QMessageBox> info(BuildInfoDialog(QStringLiteral("خط اول\rخط دوم")));
  EXPECT_EQ(info->windowTitle(), QStringLiteral("جهت اطلاع کاربر"));
  EXPECT_EQ(info->icon(), QMessageBox::Information);
  EXPECT_EQ(ButtonTexts(info.get()), QStringList{QStringLiteral("تایید")});
  EXPECT_EQ(info->text(), QStringLiteral("خط اول\nخط دوم")) << "\\r breaks the line";

  // A refusal is the same box with the warning icon.
  std::unique_ptr<QMessageBox> warning(BuildWarningDialog(QStringLiteral("امکان ندارد!")));
  EXPECT_EQ(warning->windowTitle(), QStringLiteral("جهت اطلاع کاربر"));
  EXPECT_EQ(warning->icon(), QMessageBox::Warning);
  EXPECT_EQ(ButtonTexts(warning.get()), QStringList{QStringLiteral("تایید")});
}

TEST(CustomDialogs, AnswersFromKeysButtonsAndTheCloseBox) {
  EXPECT_EQ(Answer(false, [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Escape); }),
            TDialogAnswer::No);
  EXPECT_EQ(Answer(true, [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Escape); }),
            TDialogAnswer::Cancel);
  EXPECT_EQ(Answer(false, [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Return); }),
            TDialogAnswer::Yes);
  EXPECT_EQ(Answer(true, [](QMessageBox *b) { b->button(QMessageBox::No)->click(); }),
            TDialogAnswer::No);
  {
    std::unique_ptr<QMessageBox> box(
        BuildConfirmDialog(QStringLiteral("حذف؟"), true, TDialogAnswer::No));
    QTimer::singleShot(20, [&] { QTest::keyClick(box.get(), Qt::Key_Return); });
    const int result = box->exec();
    EXPECT_EQ(ConfirmAnswer(box.get(), result), TDialogAnswer::No) << "Enter on a destructive one";
  }
  // The close box answers Cancel, also where no Cancel button is shown.
  EXPECT_EQ(Answer(false, [](QMessageBox *b) { b->close(); }), TDialogAnswer::Cancel);
  EXPECT_EQ(Answer(true, [](QMessageBox *b) { b->close(); }), TDialogAnswer::Cancel);
}

TEST(CustomDialogs, SeamAnswersInOrderAndReportsTheUnexpected) {
  QStringList unexpected;
  // Collects the reports in a list, so that this test can provoke an unexpected prompt without
  // failing.
  PromptScript::Begin([&](const QString &what) { unexpected << what; });
  PromptScript::AnswerConfirm(TDialogAnswer::No);
  PromptScript::AnswerInfo();
  PromptScript::AnswerFolder(QStringLiteral("/data/books"));
  // The queue is used up in order: No for a, the information box for b, the folder for c.
  EXPECT_EQ(ConfirmDialog(QStringLiteral("a"), false), TDialogAnswer::No);
  InfoDialog(QStringLiteral("b"));
  EXPECT_EQ(ChooseFolder(nullptr, QStringLiteral("c"), {}), QStringLiteral("/data/books"));
  EXPECT_TRUE(unexpected.isEmpty());
  // Nothing queued: answered at once with Cancel, and reported.
  EXPECT_EQ(ConfirmDialog(QStringLiteral("d"), true), TDialogAnswer::Cancel);
  EXPECT_EQ(unexpected.size(), 1);
  // Prompts a, b, c and d: the one without a queued answer is recorded as well.
  EXPECT_EQ(PromptScript::ShownPrompts().size(), 4);
  // A refusal is answered like an information box; its look is kept for the test.
  PromptScript::AnswerInfo();
  WarningDialog(QStringLiteral("e"));
  EXPECT_EQ(unexpected.size(), 1);
  // Index 1 is prompt b, the information box.
  EXPECT_EQ(PromptScript::ShownPrompts()[1].look, PromptScript::Look::Information);
  EXPECT_EQ(PromptScript::ShownPrompts().last().look, PromptScript::Look::Warning);
  // The handler refers to the local list, so the script ends while that list still exists.
  PromptScript::End();
}
