#pragma once

#include <QString>

class QMessageBox;

enum class TDialogAnswer { Yes, No, Cancel };

// The Persian message boxes through which the application speaks to the operator.
// All are modal; closing a box with its own close button answers Cancel.
//
// A yes/no question: buttons "بله" and "خیر". Esc answers Cancel when withCancel is
// set (the caller tells "leave it" apart from No), else No. defaultAnswer is the button
// Enter presses: a question whose Yes loses something is asked with No.
TDialogAnswer ConfirmDialog(const QString &message, bool withCancel,
                            TDialogAnswer defaultAnswer = TDialogAnswer::Yes);
// A question whose No and Cancel lead different ways: a third button "انصراف".
TDialogAnswer ConfirmOrCancelDialog(const QString &message,
                                    TDialogAnswer defaultAnswer = TDialogAnswer::Yes);
// Tells something the operator asked for; the information icon.
void InfoDialog(const QString &message);
// A refusal or a failure; the same box with the warning icon.
void WarningDialog(const QString &message);
// A plain box for errors met before any window exists.
void PlainMessage(const QString &message);

// Builds the boxes without showing them, so their look can be checked.
QMessageBox *BuildConfirmDialog(const QString &message, bool withCancel,
                                TDialogAnswer defaultAnswer = TDialogAnswer::Yes);
QMessageBox *BuildConfirmOrCancelDialog(const QString &message,
                                        TDialogAnswer defaultAnswer = TDialogAnswer::Yes);
QMessageBox *BuildInfoDialog(const QString &message);
QMessageBox *BuildWarningDialog(const QString &message);
// The answer of a box built by BuildConfirmDialog after it was shown.
TDialogAnswer ConfirmAnswer(QMessageBox *box, int execResult);
