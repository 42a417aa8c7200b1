/*
 * Runs a function on a std::thread while a local QEventLoop keeps the calling thread handling
 * events, and carries reports back as queued calls on the window object. Run joins the thread
 * before it reads failure, so the exception crosses over without a lock.
 */
#include "ui/TWindowWorker.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include <exception>
#include <thread>

void TWindowWorker::Run(const std::function<void()> &work) {
  m_cancelled = false;
  m_running = true;
  std::exception_ptr failure;
  {
    QEventLoop wait;
    std::thread worker([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      // Queued behind everything the work posted: the loop ends once all of it is shown.
      QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    wait.exec();
    worker.join();
  }
  m_running = false;
  if (failure)
    std::rethrow_exception(failure);
}

void TWindowWorker::Post(std::function<void()> show) const {
  QMetaObject::invokeMethod(m_window, std::move(show), Qt::QueuedConnection);
}

// Must not be called from the window's own thread: a blocking queued call to the same thread
// deadlocks.
void TWindowWorker::Show(std::function<void()> show) const {
  QMetaObject::invokeMethod(m_window, std::move(show), Qt::BlockingQueuedConnection);
}
