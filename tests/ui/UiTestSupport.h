#pragma once

#include "ui/PromptScript.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// Starts the prompt seam for one test; any prompt the test did not queue fails it.
struct ScriptedPrompts {
  ScriptedPrompts() {
    PromptScript::Begin([](const QString &what) {
      ADD_FAILURE() << what.toStdString();
      // Fail fast: a dialog waiting for a step the test did not plan would block it.
      QTimer::singleShot(0, [] {
        while (QWidget *modal = QApplication::activeModalWidget())
          if (!modal->close())
            break;
      });
    });
  }
  ~ScriptedPrompts() {
    EXPECT_EQ(PromptScript::Pending(), 0) << "queued answers were not used";
    PromptScript::End();
  }
};

// Runs fn on the modal dialog of type T as soon as it is shown. Needed to
// drive dialogs that run their own modal loop.
template <typename T> void WhenModal(std::function<void(T *)> fn, int attemptsLeft = 400) {
  QTimer::singleShot(10, [fn, attemptsLeft] {
    if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget()))
      fn(dialog);
    else if (attemptsLeft > 0)
      WhenModal<T>(fn, attemptsLeft - 1);
    else {
      ADD_FAILURE() << "the expected dialog was never shown";
      // Never leave a test blocked in somebody else's modal loop.
      if (QWidget *other = QApplication::activeModalWidget())
        other->close();
    }
  });
}

// The texts of the prompts shown so far.
inline QStringList ShownTexts() {
  QStringList texts;
  for (const auto &p : PromptScript::ShownPrompts())
    texts << p.text;
  return texts;
}
