#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "شماره صفحات جا افتاده": the row numbers of the book that have no image, one per
// line. Confirming replaces `MissedRowList`; cancelling leaves it as it was.
class TfrmMissedRows : public QDialog {
  Q_OBJECT
public:
  explicit TfrmMissedRows(QWidget *parent = nullptr);
  void ClearRows();

  bool okClicked = false;

  void btnOkClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  QPlainTextEdit *memMissed;
  QPushButton *btnOk;
  QPushButton *btnCancel;
};
