#include "ui/PromptScript.h"

#include <deque>

namespace {
struct Answer {
  PromptScript::Kind kind;
  TDialogAnswer confirm = TDialogAnswer::Cancel;
  QString path;
};

struct State {
  bool active = false;
  std::function<void(const QString &)> onUnexpected;
  std::deque<Answer> queue;
  QVector<PromptScript::Shown> shown;
};

State &S() {
  static State state;
  return state;
}

const char *KindName(PromptScript::Kind kind) {
  switch (kind) {
  case PromptScript::Kind::Confirm: return "confirmation";
  case PromptScript::Kind::Info: return "information box";
  case PromptScript::Kind::Folder: return "folder chooser";
  case PromptScript::Kind::File: return "file chooser";
  }
  return "prompt";
}

// The next queued answer when it is of the expected kind.
const Answer *Next(PromptScript::Kind kind, const QString &text, const QString &startFolder = {},
                   PromptScript::Look look = PromptScript::Look::Information,
                   TDialogAnswer defaultAnswer = TDialogAnswer::Yes) {
  State &s = S();
  s.shown.append({kind, text, startFolder, look, defaultAnswer});
  if (s.queue.empty() || s.queue.front().kind != kind) {
    if (s.onUnexpected)
      s.onUnexpected(QStringLiteral("unexpected %1: %2").arg(QLatin1String(KindName(kind)), text));
    return nullptr;
  }
  return &s.queue.front();
}
} // namespace

void PromptScript::Begin(std::function<void(const QString &)> onUnexpected) {
  State &s = S();
  s.active = true;
  s.onUnexpected = std::move(onUnexpected);
  s.queue.clear();
  s.shown.clear();
}

// Assigning a fresh State drops the callback, the unused answers and the log together, so
// ShownPrompts and Pending have to be read before this call.
void PromptScript::End() {
  S() = State();
}
bool PromptScript::Active() {
  return S().active;
}

void PromptScript::AnswerConfirm(TDialogAnswer answer) {
  S().queue.push_back({Kind::Confirm, answer, {}});
}
void PromptScript::AnswerInfo() {
  S().queue.push_back({Kind::Info, TDialogAnswer::Yes, {}});
}
void PromptScript::AnswerFolder(const QString &path) {
  S().queue.push_back({Kind::Folder, TDialogAnswer::Yes, path});
}
void PromptScript::AnswerFile(const QString &path) {
  S().queue.push_back({Kind::File, TDialogAnswer::Yes, path});
}

const QVector<PromptScript::Shown> &PromptScript::ShownPrompts() {
  return S().shown;
}
int PromptScript::Pending() {
  return static_cast<int>(S().queue.size());
}

TDialogAnswer PromptScript::TakeConfirm(const QString &text, TDialogAnswer defaultAnswer) {
  const Answer *a = Next(Kind::Confirm, text, {}, Look::Information, defaultAnswer);
  if (!a)
    return TDialogAnswer::Cancel;
  const TDialogAnswer answer = a->confirm;
  S().queue.pop_front();
  return answer;
}

void PromptScript::TakeInfo(const QString &text, Look look) {
  if (Next(Kind::Info, text, {}, look))
    S().queue.pop_front();
}

QString PromptScript::TakePath(Kind kind, const QString &text, const QString &startFolder) {
  const Answer *a = Next(kind, text, startFolder);
  if (!a)
    return {};
  const QString path = a->path;
  S().queue.pop_front();
  return path;
}
