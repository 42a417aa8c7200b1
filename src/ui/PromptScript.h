#pragma once

#include "ui/CustomDialogs.h"

#include <QString>
#include <QVector>
#include <functional>

// Test seam for every message box and file or folder chooser. While a script
// is active, prompts take their answers from its queue instead of a person; a
// prompt the script did not expect reports a failure at once and answers
// Cancel (or no file), so a test never blocks.
class PromptScript {
public:
  enum class Kind { Confirm, Info, Folder, File };
  // The icon of an information box: a refusal or failure carries the warning one.
  enum class Look { Information, Warning };
  struct Shown {
    Kind kind;
    QString text;
    QString startFolder; // where a chooser would have opened
    Look look = Look::Information;
    // A question's button that Enter would press.
    TDialogAnswer defaultAnswer = TDialogAnswer::Yes;
  };

  // Activates the seam; onUnexpected receives a description of any prompt
  // the queue did not answer.
  static void Begin(std::function<void(const QString &)> onUnexpected);
  static void End();
  static bool Active();

  static void AnswerConfirm(TDialogAnswer answer);
  static void AnswerInfo();
  // An empty path answers as if the chooser was cancelled.
  static void AnswerFolder(const QString &path);
  static void AnswerFile(const QString &path);

  static const QVector<Shown> &ShownPrompts();
  static int Pending();

  // Used by the prompt wrappers.
  static TDialogAnswer TakeConfirm(const QString &text,
                                   TDialogAnswer defaultAnswer = TDialogAnswer::Yes);
  static void TakeInfo(const QString &text, Look look = Look::Information);
  static QString TakePath(Kind kind, const QString &text, const QString &startFolder = {});
};
