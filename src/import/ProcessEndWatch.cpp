/*
 * Opens a descriptor for a process and has a socket notifier call onEnd the first time it turns
 * readable.
 */
#include "import/ProcessEndWatch.h"

TProcessEndWatch::TProcessEndWatch(OsUtils::ProcessId pid, std::function<void()> onEnd) {
  m_fd = OsUtils::OpenProcessEndDescriptor(pid);
  if (m_fd < 0)
    return;
  m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
  QSocketNotifier *notifier = m_notifier.get();
  // The descriptor stays readable once the process has ended: tell once.
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [notifier, onEnd = std::move(onEnd)] {
                     notifier->setEnabled(false);
                     onEnd();
                   });
}

TProcessEndWatch::~TProcessEndWatch() {
  // The notifier goes first, since it must not outlive the descriptor it watches.
  m_notifier.reset();
  OsUtils::CloseDescriptor(m_fd);
}
