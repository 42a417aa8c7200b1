#include "ui/GuardedApplication.h"

#include "core/QuillonError.h"
#include "ui/CustomDialogs.h"

#include <QTextStream>

#include <cstdio>
#include <cstdlib>

bool TGuardedApplication::notify(QObject *receiver, QEvent *event) {
  return Deliver([&] { return QApplication::notify(receiver, event); });
}

bool TGuardedApplication::Deliver(const std::function<bool()> &deliver) {
  try {
    return deliver();
  } catch (const QuillonBusyError &e) {
    // Nothing was changed: the operation is refused and the operator may try again.
    InfoDialog(e.message());
    return false;
  } catch (...) {
    EndAfterEscapedError(std::current_exception());
  }
}

void EndAfterEscapedError(const std::exception_ptr &error) {
  auto *app = qobject_cast<TGuardedApplication *>(QCoreApplication::instance());
  const QString text = EscapedErrorText(error);
  {
    QTextStream err(stderr);
    err << text << '\n';
  }
  std::fflush(stderr);
  if (!app || !app->m_ending) {
    if (app)
      app->m_ending = true;
    InfoDialog(text);
  }
  std::fflush(stdout);
  // Nothing of the broken state is unwound or written any more: the catalogue's
  // journal undoes an unfinished transaction at the next start.
  std::_Exit(kEscapedErrorExit);
}
