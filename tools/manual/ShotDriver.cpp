/*
 * Finds controls, takes pictures of windows and keeps the event loop turning while a dialog is
 * driven. The picture functions share one route, Grab and then Save, and a failed write is added
 * to the list in failures() instead of stopping the run. FindOwn throws instead, which WhenModal
 * turns into a failure before it calls CloseModals.
 */
#include "ShotDriver.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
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
// Searches depth first. The match is tested before the dialog check, so a child dialog can itself
// be found, but nothing inside it. Subclasses of type match too.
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

namespace {
// What window shows, once pending layouts and repaints are through. No alpha
// channel: the PDF then holds one image per picture, without a mask.
QImage Grab(QWidget *window, const QRect &area = QRect(QPoint(0, 0), QSize(-1, -1))) {
  // Handling one event can post others, such as a repaint after a layout, hence several passes.
  for (int i = 0; i < 3; ++i)
    QApplication::processEvents();
  return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

void Save(const QImage &image, const QDir &out, const QString &name) {
  const QString file = out.filePath(name + QStringLiteral(".png"));
  if (image.isNull() || !image.save(file, "PNG"))
    Fail(QStringLiteral("cannot write ") + file);
}
} // namespace

void Shoot(QWidget *window, const QDir &out, const QString &name) {
  Save(Grab(window), out, name);
}

void ShootPart(QWidget *window, const QRect &area, const QDir &out, const QString &name) {
  Save(Grab(window, area), out, name);
}

void ShootWithBox(QWidget *window, QWidget *box, const QDir &out, const QString &name) {
  QImage image = Grab(window);
  const QImage top = Grab(box);
  const QRect place(QPoint((image.width() - top.width()) / 2, (image.height() - top.height()) / 2),
                    top.size());
  QPainter painter(&image);
  painter.fillRect(place.translated(4, 4), QColor(0, 0, 0, 70)); // its shadow
  painter.drawImage(place.topLeft(), top);
  painter.setPen(QColor(110, 90, 140));
  // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so it is shrunk
  // to stay on the box.
  painter.drawRect(place.adjusted(0, 0, -1, -1));
  painter.end();
  Save(image, out, name);
}

bool WaitFor(const std::function<bool()> &done, int milliseconds) {
  const QDeadlineTimer deadline(milliseconds);
  while (!done()) {
    // Checked after done(), so a condition that already holds succeeds even with no time left.
    if (deadline.hasExpired())
      return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

void CloseModals() {
  // Deferred to the event loop, so the calling step returns before its dialog is closed. A dialog
  // that refuses to close ends the loop, which would otherwise spin on it forever.
  QTimer::singleShot(0, [] {
    while (QWidget *modal = QApplication::activeModalWidget())
      if (!modal->close())
        break;
  });
}

} // namespace shots
