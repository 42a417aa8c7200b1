#pragma once

#include <atomic>
#include <functional>

class QObject;

// Long work started from a window: it runs on a worker thread while the window's own
// event loop keeps going, so that the window paints and its cancel button and close box
// act. What the work reports reaches the window through that loop.
//
// While the work runs, what it uses (the catalogue, the folders it writes) is the
// worker's alone: the window disables whatever could start anything else, and its own
// state is touched only from what Post and Show run.
class TWindowWorker {
public:
  // window: the window the reports are shown on.
  explicit TWindowWorker(QObject *window) : m_window(window) {}
  TWindowWorker(const TWindowWorker &) = delete;
  TWindowWorker &operator=(const TWindowWorker &) = delete;

  // Runs work on a worker thread and returns once it has returned and every report it
  // posted has been shown. A cancel of an earlier run is forgotten first. An exception
  // that escapes work is thrown again here, on the window's thread.
  void Run(const std::function<void()> &work);
  bool Running() const { return m_running; }

  // Called by the work: show runs on the window's thread, later.
  void Post(std::function<void()> show) const;
  // Called by the work: show runs on the window's thread before this returns, so that a
  // cancel pressed while the window shows it is seen by the work's next check.
  void Show(std::function<void()> show) const;

  // The cancel button or the close box: the work stops at its next check.
  void Cancel() { m_cancelled = true; }
  // Asked by the work between items.
  bool Cancelled() const { return m_cancelled.load(); }

private:
  QObject *m_window;
  bool m_running = false;
  std::atomic<bool> m_cancelled = false;
};
