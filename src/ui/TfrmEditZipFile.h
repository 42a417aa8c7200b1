#pragma once

#include "packages/TPackageEditor.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "بررسی فایلهای دریافتی از دفترخانه": rewrites the office data inside the
// packages of one folder when they all name the same head of office.
class TfrmEditZipFile : public QDialog {
  Q_OBJECT
public:
  explicit TfrmEditZipFile(const TKeys &keys, QWidget *parent = nullptr);
  ~TfrmEditZipFile() override;

  QString SelectedFolder;
  const QVector<TEditRow> &EditRows() const;

  void btnSelectFolderClick();
  void ScanFolder();
  void btnSaveClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  TKeys m_keys;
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
};
