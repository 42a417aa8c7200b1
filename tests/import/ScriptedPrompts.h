#pragma once

#include "import/ImportPrompts.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <deque>
#include <utility>

// Answers the import's questions from a queue; a question the test did not expect
// fails the test at once and is answered No.
class TScriptedPrompts : public TImportPrompts {
public:
  void Answer(TImportQuestion question, bool yes) { m_answers.emplace_back(question, yes); }

  void Info(const QString &message) override { messages << message; }
  bool Confirm(TImportQuestion question, const QString &text) override {
    questions << text;
    if (m_answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text.toStdString();
      return false;
    }
    const auto [expected, yes] = m_answers.front();
    m_answers.pop_front();
    EXPECT_EQ(static_cast<int>(question), static_cast<int>(expected)) << text.toStdString();
    return yes;
  }
  void Progress(int done, int total) override {
    lastDone = done;
    lastTotal = total;
  }

  bool allAnswered() const { return m_answers.empty(); }

  QStringList messages;
  QStringList questions;
  int lastDone = -1;
  int lastTotal = -1;

private:
  std::deque<std::pair<TImportQuestion, bool>> m_answers;
};
