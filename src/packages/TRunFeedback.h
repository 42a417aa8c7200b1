#pragma once

#include <QString>
#include <functional>

// How a long run over packages talks to whoever started it: the dialogs show
// progress and log lines and let pending events run inside progress, the
// command line prints them, tests collect them.
struct TRunFeedback {
  std::function<void(const QString &)> progress;
  std::function<void(const QString &)> log;
  std::function<bool()> cancelled; // asked before each item

  void Progress(const QString &text) const {
    if (progress)
      progress(text);
  }
  void Log(const QString &line) const {
    if (log)
      log(line);
  }
  bool Cancelled() const { return cancelled && cancelled(); }
};
