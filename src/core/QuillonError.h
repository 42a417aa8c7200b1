#pragma once

#include <QString>
#include <exception>
#include <new>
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

// Something another copy of the program holds, such as the catalogue during its
// commit, was not free after the time the program waits for it. Only the
// operation is refused: the window says so and goes on.
class QuillonBusyError : public QuillonError {
public:
  using QuillonError::QuillonError;
};

// An error that escapes every handler ends each program with this exit code and
// EscapedErrorText, never with an abort.
constexpr int kEscapedErrorExit = 3;

// What went wrong, as the operator reads it: the message of a QuillonError, the
// library's text of any other error.
inline QString ErrorReasonText(const std::exception_ptr &error) {
  try {
    std::rethrow_exception(error);
  } catch (const QuillonError &e) {
    return e.message();
  } catch (const std::bad_alloc &) {
    return QStringLiteral("حافظه کافی نیست");
  } catch (const std::exception &e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
    return QStringLiteral("خطای نامشخص");
  }
}

inline QString EscapedErrorText(const std::exception_ptr &error) {
  return QStringLiteral("خطای پیش بینی نشده ای رخ داد و برنامه متوقف شد:\n") +
         ErrorReasonText(error);
}
