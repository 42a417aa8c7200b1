#pragma once

#include "packages/TPackageEditor.h"
#include "ui/TWindowWorker.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct TOffice;

// "بررسی فایلهای دریافتی از دفترخانه": rewrites the office data inside the
// packages of one folder when they all name the same head of office.
class TfrmEditZipFile : public QDialog {
  Q_OBJECT
public:
  explicit TfrmEditZipFile(const TKeys &keys, QWidget *parent = nullptr);
  ~TfrmEditZipFile() override;

  QString SelectedFolder;
  const QVector<TEditRow> &EditRows() const;

  // The office whose code, name and head the new values start from when the dialog opens
  // (the office chosen in the main window); none leaves them empty.
  void PrefillFrom(const TOffice *office) { m_office = office; }

  void btnSelectFolderClick();
  void ScanFolder();
  void btnSaveClick();

  void reject() override;
  // The catalogue whose history is told of every package rewritten.
  void UseCatalogue(TdmNotary *dm) { m_dm = dm; }

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // A folder typed into the field and taken with Enter.
  void edtPathReturn();
  void SetRunning(bool running);
  // Log lines and btnCancel, for a run on the worker.
  TRunFeedback WindowFeedback();

  TKeys m_keys;
  TdmNotary *m_dm = nullptr;
  const TOffice *m_office = nullptr;
  TWindowWorker m_worker; // reads and rewrites the packages
  std::unique_ptr<TPackageEditor> m_editor;
  QString m_lastFolder; // chosen last in this run; the chooser opens there

  QLabel *Label2;
  QLineEdit *edtPath;
  QPushButton *btnSelectFolder;
  QPlainTextEdit *memLog;
  QLineEdit *medtNewCode;
  QLineEdit *edtNewNotaryName;
  QLineEdit *edtNewNotaryOwner;
  QLabel *lblNewNIN;
  QLabel *lblProgress;
  QPushButton *btnSave;
  QPushButton *btnClose;
  QPushButton *btnCancel;
};
