#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// The batch processor's timers need an application object and its event loop.
inline void EnsureApplication() {
  if (QCoreApplication::instance())
    return;
  static int argc = 1;
  static char name[] = "import_tests";
  static char *argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// Runs the event loop until condition holds or timeoutMs has passed.
template <typename Condition> bool WaitFor(Condition condition, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}
