#pragma once

#include <QDialog>

class QPlainTextEdit;

// The release notes, newest release first.
class TfrmChangeHistory : public QDialog {
  Q_OBJECT
public:
  explicit TfrmChangeHistory(QWidget *parent = nullptr);

private:
  QPlainTextEdit *memHistory;
};
