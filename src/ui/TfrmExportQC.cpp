#include "ui/TfrmExportQC.h"
#include "ui/NamedWidgets.h"

#include "core/KavoGlobal.h"
#include "core/QuillonError.h"
#include "core/SolarUtl.h"
#include "packages/PackageReading.h"
#include "packages/TPackageVerifier.h"
#include "packages/TQcReport.h"
#include "ui/CustomDialogs.h"
#include "ui/FileChooser.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
void Paint(const TQCList &rows, QPrinter *printer) {
  QPainter painter(printer);
  TQcReport(rows).Draw(painter, *printer);
}
} // namespace

TfrmExportQC::TfrmExportQC(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmExportQC"));
  setWindowTitle(QStringLiteral("بررسی فایلهای ارسال برای تحویل به کانون"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  edtPath = new QLineEdit;
  edtPath->setObjectName(QStringLiteral("edtPath"));
  edtPath->setReadOnly(true);
  edtPath->setLayoutDirection(Qt::LeftToRight);
  btnSelectFolder = NamedButton("btnSelectFolder", QStringLiteral("انتخاب"));
  memLog = new QPlainTextEdit;
  memLog->setObjectName(QStringLiteral("memLog"));
  memLog->setReadOnly(true);
  memLog->setMinimumSize(640, 300);
  btnPrint = NamedButton("btnPrint", QStringLiteral("پیش نمایش چاپ"));
  BitBtn1 = NamedButton("BitBtn1", QStringLiteral("چاپ گزارش"));
  btnClose = NamedButton("btnClose", QStringLiteral("خروج"));

  auto *folder = new QHBoxLayout;
  folder->addWidget(new QLabel(QStringLiteral("مسیر فایلهای ارسال را مشخص کنید:")));
  folder->addWidget(edtPath, 1);
  folder->addWidget(btnSelectFolder);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnPrint);
  buttons->addWidget(BitBtn1);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(folder);
  layout->addWidget(memLog, 1);
  layout->addLayout(buttons);

  connect(btnSelectFolder, &QPushButton::clicked, this, &TfrmExportQC::btnSelectFolderClick);
  connect(btnPrint, &QPushButton::clicked, this, &TfrmExportQC::btnPrintClick);
  connect(BitBtn1, &QPushButton::clicked, this, &TfrmExportQC::BitBtn1Click);
  connect(btnClose, &QPushButton::clicked, this, &TfrmExportQC::reject);
}

void TfrmExportQC::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  memLog->clear();
  edtPath->clear();
  QCRows.clear();
}

void TfrmExportQC::btnSelectFolderClick() {
  SelectedFolder = ChooseFolder(
      this, QStringLiteral("فولدر حاوی فایلهای مورد نظر برای ارسال را انتخاب کنید"), QString());
  if (SelectedFolder.trimmed().isEmpty())
    return;
  edtPath->setText(SelectedFolder);
  VerifyFolder();
}

void TfrmExportQC::VerifyFolder() {
  // An empty folder keeps the log and the rows of the last run.
  if (ListPackageFiles(SelectedFolder).isEmpty()) {
    InfoDialog(NoPackagesMessage());
    return;
  }
  memLog->clear();
  QCRows.clear();
  TRunFeedback feedback;
  feedback.log = [this](const QString &line) { memLog->appendPlainText(line); };
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QCRows = TPackageVerifier(NOTARY_CODE).VerifyFolder(SelectedFolder, feedback).rows;
  QApplication::restoreOverrideCursor();
}

void TfrmExportQC::BitBtn1Click() {
  const QString refusal = QcPrintRefusal(QCRows);
  if (!refusal.isEmpty()) {
    InfoDialog(refusal);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  TQcReport::SetUpPage(printer);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted)
    Paint(QCRows, &printer);
}

void TfrmExportQC::btnPrintClick() {
  const QString refusal = QcPrintRefusal(QCRows);
  if (!refusal.isEmpty()) {
    InfoDialog(refusal);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  TQcReport::SetUpPage(printer);
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowState(Qt::WindowMaximized);
  const TQCList rows = QCRows;
  connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
          [rows](QPrinter *target) { Paint(rows, target); });
  if (auto *view = preview.findChild<QPrintPreviewWidget *>())
    view->fitToWidth();
  // Beyond printing, the preview keeps the report as a PDF file.
  if (auto *toolbar = preview.findChild<QToolBar *>()) {
    toolbar->addSeparator();
    QAction *save = toolbar->addAction(QStringLiteral("ذخیره PDF"), this, &TfrmExportQC::SavePdf);
    save->setObjectName(QStringLiteral("actSavePdf"));
  }
  preview.exec();
}

void TfrmExportQC::SavePdf() {
  const QString folder =
      ChooseFolder(this, QStringLiteral("فولدر ذخیره فایل گزارش را انتخاب کنید"), QString())
          .trimmed();
  if (folder.isEmpty())
    return;
  const QString fileName =
      folder + QStringLiteral("/QC_") +
      SolarDateText(QDateTime::currentDateTime(), QString(), true) + QLatin1Char('_') +
      QDateTime::currentDateTime().toString(QStringLiteral("HHmmss")) + QStringLiteral(".pdf");
  try {
    TQcReport(QCRows).SavePdf(fileName);
    InfoDialog(QStringLiteral("گزارش در فایل زیر ذخیره شد:\r") + fileName);
  } catch (const QuillonError &e) {
    InfoDialog(e.message());
  }
}
