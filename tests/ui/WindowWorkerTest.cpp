#include "ui/TWindowWorker.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

// The work runs off the window's thread while the window's events go on; what it shows
// runs on the window's thread, everything posted before Run returns, and a cancel pressed
// while the window shows a report reaches the work's next check.
TEST(TWindowWorker, WorkRunsBesideTheWindowAndItsReportsReachTheWindow) {
  QWidget window;
  TWindowWorker worker(&window);
  QThread *const windowThread = QThread::currentThread();

  // A timer of the window fires while the work waits for it: the window's loop runs.
  std::atomic<bool> timerFired = false;
  QTimer::singleShot(0, &window, [&] { timerFired = true; });

  QStringList shown;
  QStringList threads;
  int checksAfterCancel = -1;
  worker.Run([&] {
    EXPECT_NE(QThread::currentThread(), windowThread);
    while (!timerFired)
      QThread::msleep(1);
    for (int item = 1; item <= 5; ++item) {
      if (worker.Cancelled()) {
        checksAfterCancel = item;
        return;
      }
      worker.Show([&, item] {
        EXPECT_TRUE(worker.Running());
        threads << (QThread::currentThread() == windowThread ? "window" : "worker");
        if (item == 2)
          worker.Cancel(); // the cancel button, pressed while item 2 is shown
      });
      worker.Post([&, item] { shown << QString::number(item); });
    }
  });
  EXPECT_FALSE(worker.Running());
  EXPECT_EQ(checksAfterCancel, 3) << "stopped before the item after the cancel";
  EXPECT_EQ(shown, (QStringList{"1", "2"})) << "every posted report is shown before Run returns";
  EXPECT_EQ(threads, (QStringList{"window", "window"}));

  // A later run starts without the earlier cancel; what the work throws reaches the window.
  EXPECT_THROW(worker.Run([&] {
    EXPECT_FALSE(worker.Cancelled());
    throw std::runtime_error("broke off");
  }),
               std::runtime_error);
  EXPECT_FALSE(worker.Running());
}
