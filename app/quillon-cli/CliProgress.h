#pragma once

#include "core/OsUtils.h"

#include <QString>
#include <QTextStream>

#include <cstdio>

// One line on standard error that a long run keeps rewriting, for somebody watching
// a terminal; nothing at all into a file or a pipe.
class TTerminalProgress {
public:
  TTerminalProgress() : m_terminal(OsUtils::IsTerminal(stderr)) {}
  ~TTerminalProgress() { Done(); }
  TTerminalProgress(const TTerminalProgress &) = delete;
  TTerminalProgress &operator=(const TTerminalProgress &) = delete;

  void Show(const QString &text) {
    if (!m_terminal)
      return;
    // Back to the line's start, the text, and the rest of an older, longer text cleared.
    QTextStream(stderr) << '\r' << text << "\x1b[K" << Qt::flush;
    m_shown = true;
  }
  // Ends the line, so that whatever follows starts on its own.
  void Done() {
    if (m_shown)
      QTextStream(stderr) << "\r\x1b[K" << Qt::flush;
    m_shown = false;
  }

private:
  bool m_terminal;
  bool m_shown = false;
};
