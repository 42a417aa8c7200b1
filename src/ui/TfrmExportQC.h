#pragma once

#include "packages/TQC.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

// "بررسی فایلهای ارسال برای تحویل به کانون": verifies a folder of packages for
// the selected office and prints, previews or saves the QC report of the sound ones.
class TfrmExportQC : public QDialog {
  Q_OBJECT
public:
  explicit TfrmExportQC(QWidget *parent = nullptr);

  QString SelectedFolder;
  TQCList QCRows;

  void btnSelectFolderClick();
  void VerifyFolder();
  void btnPrintClick();
  void BitBtn1Click();
  // Saves the report as PDF into a folder the operator chooses; used from the preview.
  void SavePdf();

protected:
  void showEvent(QShowEvent *event) override;

private:
  QLineEdit *edtPath;
  QPushButton *btnSelectFolder;
  QPlainTextEdit *memLog;
  QPushButton *btnPrint; // preview
  QPushButton *BitBtn1;  // print
  QPushButton *btnClose;
};
