#include "import/ProcessEndWatch.h"

#include <sys/syscall.h>
#include <unistd.h>

TProcessEndWatch::TProcessEndWatch(pid_t pid, std::function<void()> onEnd) {
#ifdef SYS_pidfd_open
  m_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
#endif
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
  m_notifier.reset();
  if (m_fd >= 0)
    close(m_fd);
}
