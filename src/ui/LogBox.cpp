/*
 * Builds a read-only log without a parent, setting the direction on both the widget and its
 * document.
 */
#include "ui/LogBox.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>

QPlainTextEdit *RightToLeftLog(const char *name) {
  auto *log = new QPlainTextEdit;
  log->setObjectName(QLatin1String(name));
  log->setReadOnly(true);
  log->setLayoutDirection(Qt::RightToLeft);
  QTextOption option = log->document()->defaultTextOption();
  option.setTextDirection(Qt::RightToLeft);
  // AlignAbsolute stops Qt from mirroring AlignRight to the left in right-to-left text.
  option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
  log->document()->setDefaultTextOption(option);
  return log;
}
