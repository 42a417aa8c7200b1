#pragma once

#include "core/Keys.h"
#include "imaging/PageBudget.h"
#include "packages/TQC.h"
#include "ui/TWindowWorker.h"

#include <QDialog>

class TdmNotary;

class QCheckBox;
struct TOffice;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QPushButton;

// "بررسی فایلهای ارسال برای تحویل به کانون": verifies a folder of packages for
// the selected office and prints, previews or saves the QC report of the sound ones.
class TfrmExportQC : public QDialog {
  Q_OBJECT
public:
  // office: the chosen office, whose packages are expected; keys: those of this installation.
  TfrmExportQC(const TOffice &office, const TKeys &keys, QWidget *parent = nullptr);

  QString SelectedFolder;
  TQCList QCRows;
  int FailedPackages = 0; // packages of the last run that failed and have no row

  // Chooses the folder, opening at the one in the field or the one chosen last, and verifies it.
  void btnSelectFolderClick();
  // Enter in the folder field: verifies the typed or pasted folder, refused when missing.
  void edtPathReturn();
  // Reads the packages off the window's thread, with progress and btnCancel.
  void VerifyFolder();
  void btnPrintClick();
  void BitBtn1Click();
  // Saves the report as PDF into a folder the operator chooses; used from the preview.
  void SavePdf();
  // The memory the pages a deep check decodes may take together (config.ini).
  void LimitPageMemory(size_t budget) { m_pageMemoryBudget = budget; }

  void reject() override;
  // The catalogue whose history's head the report prints under its summary.
  void UseCatalogue(TdmNotary *dm) { m_dm = dm; }

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  const TOffice &m_office;
  TdmNotary *m_dm = nullptr;
  TKeys m_keys;
  size_t m_pageMemoryBudget = kDefaultPageBudget;
  QLineEdit *edtPath;
  QPushButton *btnSelectFolder;
  QPlainTextEdit *memLog;
  QPushButton *btnPrint; // preview
  QPushButton *BitBtn1;  // print
  QPushButton *btnClose;
  // Reads every page of every sound package too; progress per page, with cancel.
  QCheckBox *chkDeep;
  QLabel *lblProgress;
  QProgressBar *pbPages;
  QPushButton *btnCancel;

  void SetRunning(bool running);

  TWindowWorker m_worker;     // reads the packages; btnCancel and the close box stop it
  QString m_lastFolder;       // verified last in this run
  QString m_lastReportFolder; // where the report was saved last
};
