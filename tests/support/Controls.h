#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

// Tests reach a window's controls by their object names, never through its members.
// A missing control fails the test with the window, the name and the type asked for;
// the exception ends the test body where it stands.
namespace controls_detail {
// The window's own objects: a dialog opened from it keeps controls of the same names.
inline QObject *FindOwn(const QObject *parent, const QString &name, const char *type) {
  for (QObject *child : parent->children()) {
    if (child->objectName() == name && child->inherits(type))
      return child;
    if (qobject_cast<QDialog *>(child))
      continue;
    if (QObject *found = FindOwn(child, name, type))
      return found;
  }
  return nullptr;
}
} // namespace controls_detail

template <typename T> T *Control(const QObject *window, const char *name) {
  const char *type = T::staticMetaObject.className();
  QObject *found = window ? controls_detail::FindOwn(window, QLatin1String(name), type) : nullptr;
  if (!found) {
    const std::string where = window ? window->objectName().toStdString() : "no window";
    const std::string what =
        "control " + std::string(name) + " (" + type + ") not found in " + where;
    ADD_FAILURE() << what;
    throw std::runtime_error(what);
  }
  return static_cast<T *>(found);
}

template <typename T> T *Control(const QObject &window, const char *name) {
  return Control<T>(&window, name);
}
template <typename T, typename W> T *Control(const std::unique_ptr<W> &window, const char *name) {
  return Control<T>(window.get(), name);
}
