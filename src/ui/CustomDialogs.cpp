#include "ui/CustomDialogs.h"

#include "ui/PromptScript.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {
// Remembers whether the box was closed with its own close button, which
// answers Cancel even where no Cancel button is shown; so may Esc.
class TPersianMessageBox : public QMessageBox {
public:
  using QMessageBox::QMessageBox;
  // Never reset, so one box serves one showing: after a close, ConfirmAnswer would go on giving
  // Cancel for it.
  bool closedByBox = false;
  bool escapeCancels = false;

protected:
  void closeEvent(QCloseEvent *event) override {
    closedByBox = true;
    QMessageBox::closeEvent(event);
  }
  // With escapeCancels set, Esc goes through close(), so closeEvent records it and the answer is
  // Cancel. Otherwise the base class presses the escape button, which is No in BuildConfirmDialog.
  void keyPressEvent(QKeyEvent *event) override {
    if (escapeCancels && event->matches(QKeySequence::Cancel)) {
      close();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
};

// Messages may break lines with '\r', which becomes '\n' here. The replacement goes character by
// character, so "\r\n" would show as two line breaks.
QString ToDisplay(const QString &message) {
  QString text = message;
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

void StyleBox(QMessageBox *box, const QString &message) {
  box->setLayoutDirection(Qt::RightToLeft);
  box->setText(ToDisplay(message));
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  // The label is found by the object name Qt gives it internally; if it is not found, the text
  // keeps Qt's default look.
  if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(50, 0, 0, 0);
  }
}

QPushButton *AddButton(QMessageBox *box, QMessageBox::StandardButton which,
                       const QString &caption) {
  QPushButton *button = box->addButton(which);
  button->setText(caption);
  button->setFont(QFont(QStringLiteral("Tahoma")));
  return button;
}

TPersianMessageBox *QuestionBox(const QString &message) {
  auto *box = new TPersianMessageBox();
  box->setIcon(QMessageBox::Question);
  box->setWindowTitle(QStringLiteral("دریافت تاییدیه کاربر"));
  StyleBox(box, message);
  AddButton(box, QMessageBox::Yes, QStringLiteral("بله"));
  return box;
}

void SetDefaultAnswer(QMessageBox *box, TDialogAnswer answer) {
  // Also gives the button the focus, so that Space presses the same one as Enter.
  box->setDefaultButton(answer == TDialogAnswer::Yes  ? QMessageBox::Yes
                        : answer == TDialogAnswer::No ? QMessageBox::No
                                                      : QMessageBox::Cancel);
  // A box without the button asked for falls back on the one that changes nothing.
  if (!box->defaultButton())
    box->setDefaultButton(QMessageBox::No);
}

QMessageBox *TellingBox(const QString &message, QMessageBox::Icon icon) {
  auto *box = new QMessageBox();
  box->setIcon(icon);
  box->setWindowTitle(QStringLiteral("جهت اطلاع کاربر"));
  StyleBox(box, message);
  QPushButton *ok = AddButton(box, QMessageBox::Ok, QStringLiteral("تایید"));
  box->setDefaultButton(ok);
  box->setEscapeButton(ok);
  return box;
}

// Takes ownership of the box and keeps it alive until ConfirmAnswer has read its closedByBox flag.
TDialogAnswer Ask(QMessageBox *built) {
  std::unique_ptr<QMessageBox> box(built);
  const int result = box->exec();
  return ConfirmAnswer(box.get(), result);
}
} // namespace

QMessageBox *BuildConfirmDialog(const QString &message, bool withCancel,
                                TDialogAnswer defaultAnswer) {
  TPersianMessageBox *box = QuestionBox(message);
  box->setEscapeButton(AddButton(box, QMessageBox::No, QStringLiteral("خیر")));
  box->escapeCancels = withCancel;
  SetDefaultAnswer(box, defaultAnswer);
  return box;
}

QMessageBox *BuildConfirmOrCancelDialog(const QString &message, TDialogAnswer defaultAnswer) {
  TPersianMessageBox *box = QuestionBox(message);
  AddButton(box, QMessageBox::No, QStringLiteral("خیر"));
  box->setEscapeButton(AddButton(box, QMessageBox::Cancel, QStringLiteral("انصراف")));
  SetDefaultAnswer(box, defaultAnswer);
  return box;
}

TDialogAnswer ConfirmAnswer(QMessageBox *box, int execResult) {
  // Must come before the switch: after a close, exec returns the escape button's code, which would
  // read as No for a box from BuildConfirmDialog.
  if (auto *persian = dynamic_cast<TPersianMessageBox *>(box); persian && persian->closedByBox)
    return TDialogAnswer::Cancel;
  switch (execResult) {
  case QMessageBox::Yes: return TDialogAnswer::Yes;
  case QMessageBox::No: return TDialogAnswer::No;
  default: return TDialogAnswer::Cancel;
  }
}

QMessageBox *BuildInfoDialog(const QString &message) {
  return TellingBox(message, QMessageBox::Information);
}

QMessageBox *BuildWarningDialog(const QString &message) {
  return TellingBox(message, QMessageBox::Warning);
}

TDialogAnswer ConfirmDialog(const QString &message, bool withCancel, TDialogAnswer defaultAnswer) {
  if (PromptScript::Active())
    return PromptScript::TakeConfirm(message, defaultAnswer);
  return Ask(BuildConfirmDialog(message, withCancel, defaultAnswer));
}

TDialogAnswer ConfirmOrCancelDialog(const QString &message, TDialogAnswer defaultAnswer) {
  if (PromptScript::Active())
    return PromptScript::TakeConfirm(message, defaultAnswer);
  return Ask(BuildConfirmOrCancelDialog(message, defaultAnswer));
}

void InfoDialog(const QString &message) {
  if (PromptScript::Active()) {
    PromptScript::TakeInfo(message);
    return;
  }
  std::unique_ptr<QMessageBox> box(BuildInfoDialog(message));
  box->exec();
}

void WarningDialog(const QString &message) {
  if (PromptScript::Active()) {
    PromptScript::TakeInfo(message, PromptScript::Look::Warning);
    return;
  }
  std::unique_ptr<QMessageBox> box(BuildWarningDialog(message));
  box->exec();
}

void PlainMessage(const QString &message) {
  if (PromptScript::Active()) {
    PromptScript::TakeInfo(message);
    return;
  }
  QMessageBox box;
  box.setLayoutDirection(Qt::RightToLeft);
  box.setText(ToDisplay(message));
  box.exec();
}
