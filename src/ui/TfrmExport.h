#pragma once

#include "catalogue/BookRows.h"
#include "ui/TWindowWorker.h"

#include <QDialog>

class QButtonGroup;
struct TAppContext;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TdmNotary;

// "ساخت فایل ارسال به سازمان": lists the office's books, takes the head of
// office's declaration and builds one package per selected book.
class TfrmExport : public QDialog {
  Q_OBJECT
public:
  explicit TfrmExport(TAppContext &ctx, QWidget *parent = nullptr);

  TExportList ExportBooks;
  int exportCount = 0; // packages built in the last run; read by the main window

  void Button1Click();
  void btnOkClick();
  void SelectAll(bool selected);
  // "انتخاب" and "...": the chooser opens at the folder in the field, else the one chosen
  // last, else `EXPORT_PATH`.
  void ChooseTargetFolder();

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void reject() override;

private:
  void DisplayList();
  void UpdateSelectCount();
  void GridPressed(const QMouseEvent &press);
  void SetBuilding(bool building);

  TAppContext &m_ctx;
  TdmNotary &m_dm;
  TWindowWorker m_worker; // builds the packages
  QString m_lastFolder;   // chosen last in this run

  QGroupBox *rgExport;
  QButtonGroup *rgExportItems; // ids 0 (all books) and 1 (books without a package)
  QPushButton *Button1;
  QTableWidget *sgExport;
  QPushButton *btnSellectAll;
  QPushButton *btnDeselectAll;
  QLabel *lblSelectCount;
  QLineEdit *edtPath;
  QPushButton *btnSelectFolder;
  QPushButton *btnDefPath;
  QLabel *lblConfirm;
  QCheckBox *chkConfirm;
  QPushButton *btnOk;
  QPushButton *btnCancel;
  QPushButton *btnClose;
  QPlainTextEdit *memExport;
  QLabel *lblProgress;
};
