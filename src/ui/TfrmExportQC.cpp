#include "ui/TfrmExportQC.h"
#include "ui/NamedWidgets.h"

#include "core/KavoGlobal.h"
#include "core/Office.h"
#include "core/QuillonError.h"
#include "core/SolarUtl.h"
#include "packages/PackageReading.h"
#include "packages/TPackageVerifier.h"
#include "packages/TQcReport.h"
#include "ui/CustomDialogs.h"
#include "ui/FileChooser.h"
#include "ui/LogBox.h"
#include "ui/PrintSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
void Paint(const TQCList &rows, QPrinter *printer) {
  QPainter painter(printer);
  TQcReport(rows).Draw(painter, *printer);
}
} // namespace

TfrmExportQC::TfrmExportQC(const TOffice &office, const TKeys &keys, QWidget *parent)
    : QDialog(parent), m_office(office), m_keys(keys) {
  setObjectName(QStringLiteral("frmExportQC"));
  setWindowTitle(QStringLiteral("بررسی فایلهای ارسال برای تحویل به کانون"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  edtPath = new QLineEdit;
  edtPath->setObjectName(QStringLiteral("edtPath"));
  edtPath->setReadOnly(true);
  edtPath->setLayoutDirection(Qt::LeftToRight);
  btnSelectFolder = NamedButton("btnSelectFolder", QStringLiteral("انتخاب"));
  memLog = RightToLeftLog("memLog");
  memLog->setMinimumSize(640, 300);
  btnPrint = NamedButton("btnPrint", QStringLiteral("پیش نمایش چاپ"));
  BitBtn1 = NamedButton("BitBtn1", QStringLiteral("چاپ گزارش"));
  btnClose = NamedButton("btnClose", QStringLiteral("خروج"));
  chkDeep = new QCheckBox(QStringLiteral("بررسی کامل تصاویر"));
  chkDeep->setObjectName(QStringLiteral("chkDeep"));
  lblProgress = NamedLabel("lblProgress");
  pbPages = new QProgressBar;
  pbPages->setObjectName(QStringLiteral("pbPages"));
  btnCancel = NamedButton("btnCancel", QStringLiteral("انصراف"));

  auto *folder = new QHBoxLayout;
  folder->addWidget(new QLabel(QStringLiteral("مسیر فایلهای ارسال را مشخص کنید:")));
  folder->addWidget(edtPath, 1);
  folder->addWidget(btnSelectFolder);
  auto *deep = new QHBoxLayout;
  deep->addWidget(chkDeep);
  deep->addWidget(lblProgress, 1);
  deep->addWidget(pbPages, 1);
  deep->addWidget(btnCancel);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnPrint);
  buttons->addWidget(BitBtn1);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(folder);
  layout->addLayout(deep);
  layout->addWidget(memLog, 1);
  layout->addLayout(buttons);

  connect(btnSelectFolder, &QPushButton::clicked, this, &TfrmExportQC::btnSelectFolderClick);
  connect(btnPrint, &QPushButton::clicked, this, &TfrmExportQC::btnPrintClick);
  connect(BitBtn1, &QPushButton::clicked, this, &TfrmExportQC::BitBtn1Click);
  connect(btnClose, &QPushButton::clicked, this, &TfrmExportQC::reject);
  connect(btnCancel, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
  SetRunning(false);
}

void TfrmExportQC::SetRunning(bool running) {
  m_running = running;
  for (QWidget *w : {static_cast<QWidget *>(btnSelectFolder), static_cast<QWidget *>(btnPrint),
                     static_cast<QWidget *>(BitBtn1), static_cast<QWidget *>(btnClose),
                     static_cast<QWidget *>(chkDeep)})
    w->setEnabled(!running);
  lblProgress->setVisible(running);
  pbPages->setVisible(running);
  btnCancel->setVisible(running);
}

void TfrmExportQC::reject() {
  // Closing from the title bar while pages are read asks the run to stop first.
  if (m_running) {
    m_cancelRequested = true;
    return;
  }
  QDialog::reject();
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
  memLog->appendPlainText(VerifiedFolderLine(SelectedFolder));
  TRunFeedback feedback;
  feedback.log = [this](const QString &line) { memLog->appendPlainText(line); };
  TPackageVerifier verifier(m_office.NOTARY_CODE, m_keys);
  TPackageDeepCheck deep(m_keys);
  deep.LimitPageMemory(m_pageMemoryBudget);
  if (!chkDeep->isChecked()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCRows = verifier.VerifyFolder(SelectedFolder, feedback).rows;
    QApplication::restoreOverrideCursor();
    return;
  }
  verifier.SetDeepCheck(&deep);
  feedback.pages = [this](const QString &stem, int done, int total) {
    lblProgress->setText(QStringLiteral("فایل ") + stem + QStringLiteral(": صفحه ") +
                         QString::number(done) + QStringLiteral(" از ") + QString::number(total));
    pbPages->setMaximum(std::max(total, 1));
    pbPages->setValue(done);
    QApplication::processEvents();
  };
  feedback.progress = [this](const QString &) { QApplication::processEvents(); };
  feedback.cancelled = [this] { return m_cancelRequested; };
  m_cancelRequested = false;
  SetRunning(true);
  const TVerifyResult result = verifier.VerifyFolder(SelectedFolder, feedback);
  SetRunning(false);
  // A stopped run has not read every package: it leaves nothing to print.
  if (result.cancelled)
    memLog->appendPlainText(QStringLiteral("بررسی کامل تصاویر لغو شد"));
  else
    QCRows = result.rows;
}

void TfrmExportQC::BitBtn1Click() {
  const QString refusal = QcPrintRefusal(QCRows);
  if (!refusal.isEmpty()) {
    InfoDialog(refusal);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  UseDefaultPrinter(printer);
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
  UseDefaultPrinter(printer);
  TQcReport::SetUpPage(printer);
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowState(Qt::WindowMaximized);
  const TQCList rows = QCRows;
  connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
          [rows](QPrinter *target) { Paint(rows, target); });
  ShowWholeFirstPage(preview);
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
