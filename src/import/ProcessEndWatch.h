#pragma once

#include "core/OsUtils.h"

#include <QSocketNotifier>

#include <functional>
#include <memory>

// Tells the event loop as soon as a child process ends, through a process file
// descriptor. The process is not reaped here; the owner still waits for it.
// Where the system has no process descriptors, `watching` is false and the
// owner has to look for ended processes itself.
class TProcessEndWatch {
public:
  TProcessEndWatch(OsUtils::ProcessId pid, std::function<void()> onEnd);
  ~TProcessEndWatch();
  TProcessEndWatch(const TProcessEndWatch &) = delete;
  TProcessEndWatch &operator=(const TProcessEndWatch &) = delete;

  bool watching() const { return m_notifier != nullptr; }

private:
  int m_fd = -1;
  std::unique_ptr<QSocketNotifier> m_notifier;
};
