#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
struct TImportSession;

// "شماره صفحات جا افتاده": the row numbers of the book that have no image, one per
// line. Confirming replaces the session's `MissedRowList`; cancelling leaves it as it was.
class TfrmMissedRows : public QDialog {
  Q_OBJECT
public:
  explicit TfrmMissedRows(TImportSession &session, QWidget *parent = nullptr);
  void ClearRows();

  bool okClicked = false;

  void btnOkClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  TImportSession &m_session;
  QPlainTextEdit *memMissed;
  QPushButton *btnOk;
  QPushButton *btnCancel;
};
