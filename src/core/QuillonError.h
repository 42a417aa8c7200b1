#pragma once

#include <QString>
#include <stdexcept>

// The one exception type of the logic: it carries a message that can be shown
// to the operator as it is.
class QuillonError : public std::runtime_error {
public:
  explicit QuillonError(const QString &message)
      : std::runtime_error(message.toStdString()), m_message(message) {}
  const QString &message() const { return m_message; }

private:
  QString m_message;
};
