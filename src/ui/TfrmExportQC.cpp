#include "ui/TfrmExportQC.h"
#include "ui/NamedWidgets.h"

#include "catalogue/TBookJournal.h"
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
#include "ui/PathText.h"
#include "ui/PrintSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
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
TQcReport Report(const TQCList &rows, int failedPackages, const QString &footer) {
  TQcReport report(rows);
  report.SetFailedPackages(failedPackages);
  report.SetFooter(footer);
  return report;
}

void Paint(const TQcReport &report, QPrinter *printer) {
  QPainter painter(printer);
  report.Draw(painter, *printer);
}

QString HistoryFooter(TdmNotary *dm, const QString &code) {
  return dm ? ChainHeadText(TBookJournal(*dm).Head(code)) : QString();
}
} // namespace

// The office is kept by reference and must outlive the dialog, while the keys are copied.
TfrmExportQC::TfrmExportQC(const TOffice &office, const TKeys &keys, QWidget *parent)
    : QDialog(parent), m_office(office), m_keys(keys), m_worker(this) {
  setObjectName(QStringLiteral("frmExportQC"));
  setWindowTitle(QStringLiteral("بررسی فایلهای ارسال برای تحویل به کانون"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  // A folder may be typed or pasted; Enter verifies it.
  edtPath = new QLineEdit;
  edtPath->setObjectName(QStringLiteral("edtPath"));
  edtPath->setLayoutDirection(Qt::LeftToRight);
  // Catches Enter in the field before the dialog can treat it as a press of a button.
  edtPath->installEventFilter(this);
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
  connect(btnCancel, &QPushButton::clicked, this, [this] { m_worker.Cancel(); });
  // Only Enter in the folder field starts anything; elsewhere it presses no button.
  for (QPushButton *b : {btnSelectFolder, btnPrint, BitBtn1, btnClose, btnCancel})
    b->setAutoDefault(false);
  SetRunning(false);
}

// The casts give the list one element type, which the loop needs. edtPath is not in it and stays
// usable during a run, so edtPathReturn checks the worker itself.
void TfrmExportQC::SetRunning(bool running) {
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
  if (m_worker.Running()) {
    // The dialog stays open because VerifyFolder is still on the stack with the verifier and its
    // result. Once the run has stopped, closing has to be asked for again.
    m_worker.Cancel();
    return;
  }
  QDialog::reject();
}

void TfrmExportQC::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  memLog->clear();
  edtPath->clear();
  QCRows.clear();
  FailedPackages = 0;
  // The first thing to do is to name the folder; printing has nothing yet.
  btnSelectFolder->setFocus();
}

bool TfrmExportQC::eventFilter(QObject *watched, QEvent *event) {
  if (watched == edtPath && IsEnterKey(event)) {
    edtPathReturn();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmExportQC::btnSelectFolderClick() {
  const QString chosen =
      ChooseFolder(this, QStringLiteral("فولدر حاوی فایلهای مورد نظر برای ارسال را انتخاب کنید"),
                   FieldStartFolder(edtPath->text(), m_lastFolder));
  // A blank answer leaves the former folder, log and rows in place.
  if (chosen.trimmed().isEmpty())
    return;
  SelectedFolder = chosen;
  m_lastFolder = chosen;
  edtPath->setText(SelectedFolder);
  VerifyFolder();
}

void TfrmExportQC::edtPathReturn() {
  // The field accepts keys during a run, and a second VerifyFolder must not start inside the
  // first.
  if (m_worker.Running())
    return;
  const QString typed = edtPath->text().trimmed();
  if (typed.isEmpty())
    return;
  const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(typed));
  // A path that names a file is refused as well as a missing one, and the earlier results remain.
  if (!QFileInfo(folder).isDir()) {
    WarningDialog(QStringLiteral("فولدر وارد شده وجود ندارد:\r") +
                  LeftToRightText(QDir::toNativeSeparators(folder)));
    return;
  }
  // A relative path is resolved against the current directory, so the field then shows the full
  // folder that is verified.
  SelectedFolder = QFileInfo(folder).absoluteFilePath();
  m_lastFolder = SelectedFolder;
  edtPath->setText(SelectedFolder);
  VerifyFolder();
}

void TfrmExportQC::VerifyFolder() {
  // An empty folder keeps the log and the rows of the last run.
  const int packages = static_cast<int>(ListPackageFiles(SelectedFolder).size());
  if (packages == 0) {
    WarningDialog(NoPackagesMessage());
    return;
  }
  memLog->clear();
  QCRows.clear();
  FailedPackages = 0;
  memLog->appendPlainText(VerifiedFolderLine(SelectedFolder));
  const bool deepRun = chkDeep->isChecked();
  TPackageVerifier verifier(m_office.code, m_keys);
  TPackageDeepCheck deep(m_keys);
  deep.LimitPageMemory(m_pageMemoryBudget);
  if (deepRun)
    verifier.SetDeepCheck(&deep);

  // The worker waits while the window shows which package it starts, so that a cancel
  // pressed by then stops the run before the next package.
  TRunFeedback feedback;
  feedback.log = [this](const QString &line) {
    m_worker.Post([this, line] { memLog->appendPlainText(LeftToRightNames(line)); });
  };
  int started = 0; // packages begun, counted on the worker
  feedback.progress = [this, &started, packages, deepRun](const QString &file) {
    const int number = ++started;
    m_worker.Show([this, file, number, packages, deepRun] {
      lblProgress->setText(QStringLiteral("بررسی فایل ") + LeftToRightText(file) +
                           QStringLiteral(" - ") + QString::number(number) +
                           QStringLiteral(" از ") + QString::number(packages));
      if (!deepRun)
        pbPages->setValue(number);
    });
  };
  feedback.pages = [this](const QString &stem, int done, int total) {
    m_worker.Post([this, stem, done, total] {
      lblProgress->setText(QStringLiteral("فایل ") + LeftToRightText(stem) +
                           QStringLiteral(": صفحه ") + QString::number(done) +
                           QStringLiteral(" از ") + QString::number(total));
      pbPages->setMaximum(std::max(total, 1));
      pbPages->setValue(done);
    });
  };
  feedback.cancelled = [this] { return m_worker.Cancelled(); };

  pbPages->setRange(0, packages);
  pbPages->setValue(0);
  lblProgress->clear();
  SetRunning(true);
  TVerifyResult result;
  const QString folder = SelectedFolder;
  QString brokenOff;
  try {
    m_worker.Run([&] { result = verifier.VerifyFolder(folder, feedback); });
  } catch (...) {
    result = {}; // a run that broke off leaves nothing to print
    brokenOff = ErrorReasonText(std::current_exception());
  }
  SetRunning(false);
  if (!brokenOff.isEmpty()) {
    const QString failed = (deepRun ? QStringLiteral("بررسی کامل تصاویر با خطا متوقف شد:\r")
                                    : QStringLiteral("بررسی فایلهای ارسال با خطا متوقف شد:\r")) +
                           brokenOff;
    memLog->appendPlainText(QString(failed).replace(QLatin1Char('\r'), QLatin1Char(' ')));
    WarningDialog(failed);
    return;
  }
  // A stopped run has not read every package: it leaves nothing to print.
  if (result.cancelled)
    memLog->appendPlainText(deepRun ? QStringLiteral("بررسی کامل تصاویر لغو شد")
                                    : QStringLiteral("بررسی فایلهای ارسال لغو شد"));
  else {
    QCRows = result.rows;
    FailedPackages = result.failedCount();
  }
}

void TfrmExportQC::BitBtn1Click() {
  const QString refusal = QcPrintRefusal(QCRows);
  if (!refusal.isEmpty()) {
    WarningDialog(refusal);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  UseDefaultPrinter(printer);
  TQcReport::SetUpPage(printer);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted)
    return;
  try {
    PrintQcReport(Report(QCRows, FailedPackages, HistoryFooter(m_dm, m_office.code)), printer);
  } catch (const QuillonError &e) {
    WarningDialog(e.message());
  }
}

void TfrmExportQC::btnPrintClick() {
  const QString refusal = QcPrintRefusal(QCRows);
  if (!refusal.isEmpty()) {
    WarningDialog(refusal);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  UseDefaultPrinter(printer);
  TQcReport::SetUpPage(printer);
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowState(Qt::WindowMaximized);
  const TQcReport report = Report(QCRows, FailedPackages, HistoryFooter(m_dm, m_office.code));
  connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
          [report](QPrinter *target) { Paint(report, target); });
  ShowWholeFirstPage(preview);
  // Beyond printing, the preview keeps the report as a PDF file.
  if (auto *toolbar = preview.findChild<QToolBar *>()) {
    toolbar->addSeparator();
    QAction *save = toolbar->addAction(QStringLiteral("ذخیره PDF"), this, &TfrmExportQC::SavePdf);
    save->setObjectName(QStringLiteral("actSavePdf"));
  }
  const QDateTime shown = QDateTime::currentDateTime();
  preview.exec();
  // The preview prints the pictures it drew; one printed into a PDF file is written again
  // as the saved report, whose text can be searched.
  if (PrintsIntoPdfFile(printer) &&
      QFileInfo(printer.outputFileName()).lastModified() >= shown.addSecs(-1)) {
    try {
      report.SavePdf(printer.outputFileName());
    } catch (const QuillonError &e) {
      WarningDialog(e.message());
    }
  }
}

void TfrmExportQC::SavePdf() {
  // Beside the packages it reports on, until a folder of its own was chosen.
  const QString folder = ChooseFolder(this, QStringLiteral("فولدر ذخیره فایل گزارش را انتخاب کنید"),
                                      FieldStartFolder({}, m_lastReportFolder, SelectedFolder))
                             .trimmed();
  if (folder.isEmpty())
    return;
  m_lastReportFolder = folder;
  const QString fileName =
      folder + QStringLiteral("/QC_") +
      SolarDateText(QDateTime::currentDateTime(), QString(), true) + QLatin1Char('_') +
      QDateTime::currentDateTime().toString(QStringLiteral("HHmmss")) + QStringLiteral(".pdf");
  try {
    Report(QCRows, FailedPackages, HistoryFooter(m_dm, m_office.code)).SavePdf(fileName);
    InfoDialog(QStringLiteral("گزارش در فایل زیر ذخیره شد:\r") +
               LeftToRightText(QDir::toNativeSeparators(fileName)));
  } catch (const QuillonError &e) {
    WarningDialog(e.message());
  }
}
