#pragma once

#include <QString>

class QMessageBox;

enum class TDialogAnswer { Yes, No, Cancel };

// The two Persian message boxes through which the application speaks to the
// operator. Both are modal; closing a box with its own close button answers Cancel.
TDialogAnswer ConfirmDialog(const QString &message, bool withCancel);
void InfoDialog(const QString &message);
// A plain box for errors met before any window exists.
void PlainMessage(const QString &message);

// Builds the boxes without showing them, so their look can be checked.
QMessageBox *BuildConfirmDialog(const QString &message, bool withCancel);
QMessageBox *BuildInfoDialog(const QString &message);
// The answer of a box built by BuildConfirmDialog after it was shown.
TDialogAnswer ConfirmAnswer(QMessageBox *box, int execResult);
