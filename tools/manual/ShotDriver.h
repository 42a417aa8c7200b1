#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <stdexcept>

// Drives the application's windows for the manual's pictures: finds controls by
// their object names, acts on modal dialogs once they are up and writes what a
// window shows into a PNG. Whatever goes wrong is collected in failures(); a
// driving step that meets a missing control gives up on its dialog only.
namespace shots {

QStringList &failures();
void Fail(const QString &what);

// The window's own control of that name; a dialog opened from the window keeps
// controls of the same names, so its children are not searched. Throws when missing.
QObject *FindOwn(const QObject *window, const QString &name, const char *type);
template <typename T> T *Control(const QObject *window, const char *name) {
  return static_cast<T *>(FindOwn(window, QLatin1String(name), T::staticMetaObject.className()));
}

// Writes window as out/name.png, at the size it has on screen.
void Shoot(QWidget *window, const QDir &out, const QString &name);
// Writes the part of window within area (in its coordinates).
void ShootPart(QWidget *window, const QRect &area, const QDir &out, const QString &name);
// Writes window with box (a message box it raised) over its middle, as the
// operator sees them together.
void ShootWithBox(QWidget *window, QWidget *box, const QDir &out, const QString &name);

// Runs the event loop until done() or milliseconds have gone.
bool WaitFor(const std::function<bool()> &done, int milliseconds = 10000);

// Closes every modal dialog, so that nothing waits for a step that will not come.
void CloseModals();

// Runs drive on the modal dialog of type T as soon as it is the active one.
template <typename T> void WhenModal(std::function<void(T *)> drive, int attemptsLeft = 500) {
  QTimer::singleShot(20, [drive, attemptsLeft] {
    if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
      try {
        drive(dialog);
      } catch (const std::exception &e) {
        Fail(QString::fromUtf8(e.what()));
        CloseModals();
      }
    } else if (attemptsLeft > 0) {
      WhenModal<T>(drive, attemptsLeft - 1);
    } else {
      Fail(
          QStringLiteral("%1 was never shown").arg(QLatin1String(T::staticMetaObject.className())));
      CloseModals();
    }
  });
}

} // namespace shots
