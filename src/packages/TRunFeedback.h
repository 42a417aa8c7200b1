#pragma once

#include <QString>
#include <functional>

// How a long run over packages talks to whoever started it: the dialogs run it
// on a worker and show its progress and log lines on the window, the command
// line prints them, tests collect them. Every callback is called on the thread
// the run goes on.
struct TRunFeedback {
  std::function<void(const QString &)> progress;
  std::function<void(const QString &)> log;
  std::function<bool()> cancelled; // asked before each item
  // Pages of one package read by a deep check: its stem, pages done, pages in all.
  std::function<void(const QString &, int, int)> pages;

  void Progress(const QString &text) const {
    if (progress)
      progress(text);
  }
  void Log(const QString &line) const {
    if (log)
      log(line);
  }
  void Pages(const QString &stem, int done, int total) const {
    if (pages)
      pages(stem, done, total);
  }
  bool Cancelled() const { return cancelled && cancelled(); }
};
