#include "ShotDriver.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QPixmap>
#include <QThread>

#include <cstdio>

namespace shots {

QStringList &failures() {
  static QStringList list;
  return list;
}

void Fail(const QString &what) {
  std::fprintf(stderr, "quillon-manual-shots: %s\n", qPrintable(what));
  failures() << what;
}

namespace {
QObject *FindOwnChild(const QObject *parent, const QString &name, const char *type) {
  for (QObject *child : parent->children()) {
    if (child->objectName() == name && child->inherits(type))
      return child;
    if (qobject_cast<QDialog *>(child))
      continue;
    if (QObject *found = FindOwnChild(child, name, type))
      return found;
  }
  return nullptr;
}
} // namespace

QObject *FindOwn(const QObject *window, const QString &name, const char *type) {
  if (QObject *found = FindOwnChild(window, name, type))
    return found;
  throw std::runtime_error(QStringLiteral("no %1 named %2 in %3")
                               .arg(QLatin1String(type), name, window->objectName())
                               .toStdString());
}

void Shoot(QWidget *window, const QDir &out, const QString &name) {
  // Let pending layouts and repaints through before the window is drawn.
  for (int i = 0; i < 3; ++i)
    QApplication::processEvents();
  // No alpha channel: the PDF then holds one image per picture, without a mask.
  const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString file = out.filePath(name + QStringLiteral(".png"));
  if (image.isNull() || !image.save(file, "PNG"))
    Fail(QStringLiteral("cannot write ") + file);
}

bool WaitFor(const std::function<bool()> &done) {
  const QDeadlineTimer deadline(10000);
  while (!done()) {
    if (deadline.hasExpired())
      return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

void CloseModals() {
  QTimer::singleShot(0, [] {
    while (QWidget *modal = QApplication::activeModalWidget())
      if (!modal->close())
        break;
  });
}

} // namespace shots
