#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// Shows the error (also on the standard error stream) and ends the process at once
// with kEscapedErrorExit; a second error while the box of the first is up ends it
// without another box.
[[noreturn]] void EndAfterEscapedError(const std::exception_ptr &error);

// The window program's application: an error that escapes an event handler, which Qt
// cannot carry through its event loop, is shown to the operator in a Persian box and
// ends the program with kEscapedErrorExit instead of an abort. The state it leaves
// behind is not trusted any further.
class TGuardedApplication : public QApplication {
  Q_OBJECT
public:
  using QApplication::QApplication;
  bool notify(QObject *receiver, QEvent *event) override;

  // Runs deliver; whatever escapes it ends the program as above, except a
  // QuillonBusyError, which is shown and leaves the program running.
  static bool Deliver(const std::function<bool()> &deliver);

private:
  friend void EndAfterEscapedError(const std::exception_ptr &error);
  bool m_ending = false; // the box of an escaped error is up
};
