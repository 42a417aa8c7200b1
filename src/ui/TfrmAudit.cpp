/*
 * Runs TFixityAudit over the books of one office from a modal dialog and lists what it finds.
 * btnStartClick hands the audit to m_worker; during the run the feedback functions pass progress
 * to the widgets through Post and let the audit ask whether a cancel came. The findings and the
 * summary are filled in after Run returns. The office code is copied into the options when a run
 * starts, so SetOffice has to come before it. A second start and closing are turned away while the
 * worker is running.
 */
#include "ui/TfrmAudit.h"

#include "ui/NamedWidgets.h"
#include "ui/PathText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

QString FindingLine(const TAuditFinding &finding) {
  // The file name keeps its own order inside the Persian line: "01-a.bin", not "a.bin-01".
  TAuditFinding shown = finding;
  shown.file = LeftToRightText(finding.file);
  return shown.Text();
}

TfrmAudit::TfrmAudit(TdmNotary &dm, QWidget *parent) : QDialog(parent), m_dm(dm), m_worker(this) {
  setObjectName(QStringLiteral("frmAudit"));
  setWindowTitle(QStringLiteral("بررسی سلامت فایلهای دفاتر"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  m_progressText = NamedLabel("lblProgress");
  m_progress = new QProgressBar;
  m_progress->setObjectName(QStringLiteral("pbAudit"));
  m_findings = new QListWidget;
  m_findings->setObjectName(QStringLiteral("lstFindings"));
  m_findings->setMinimumSize(640, 300);
  m_start = NamedButton("btnStart", QStringLiteral("شروع بررسی"));
  m_cancel = NamedButton("btnCancel", QStringLiteral("انصراف"));
  m_close = NamedButton("btnClose", QStringLiteral("خروج"));
  m_start->setDefault(true);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(m_start);
  buttons->addWidget(m_cancel);
  buttons->addStretch();
  buttons->addWidget(m_close);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(m_progressText);
  layout->addWidget(m_progress);
  layout->addWidget(m_findings, 1);
  layout->addLayout(buttons);

  connect(m_start, &QPushButton::clicked, this, &TfrmAudit::btnStartClick);
  connect(m_cancel, &QPushButton::clicked, this, [this] { m_worker.Cancel(); });
  connect(m_close, &QPushButton::clicked, this, &TfrmAudit::reject);
}

void TfrmAudit::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // A window restored from its minimised state gets a show event too; without this check it would
  // wipe the progress and findings of a run still going on.
  if (m_worker.Running())
    return;
  m_audited = false;
  m_findings->clear();
  m_progress->setRange(0, 1);
  m_progress->setValue(0);
  m_progressText->clear();
  SetRunning(false);
}

void TfrmAudit::reject() {
  // The run reads files on other threads; it ends through btnCancel, not by closing.
  if (!m_worker.Running())
    QDialog::reject();
}

void TfrmAudit::SetRunning(bool running) {
  m_start->setEnabled(!running);
  m_close->setEnabled(!running);
  m_cancel->setVisible(running);
}

void TfrmAudit::btnStartClick() {
  if (m_worker.Running())
    return;
  m_findings->clear();
  SetRunning(true);
  TAuditOptions options;
  options.code = m_code;
  TAuditFeedback feedback;
  feedback.progress = [this](int done, int total) {
    m_worker.Post([this, done, total] {
      // QProgressBar shows a busy animation for the range 0 to 0, so a total of 0 is raised to 1:
      // 0 of 0 gives an empty bar, 3 of 12 a quarter-full one.
      m_progress->setRange(0, std::max(total, 1));
      m_progress->setValue(done);
      m_progressText->setText(QStringLiteral("بررسی فایل %1 از %2").arg(done).arg(total));
    });
  };
  feedback.cancelled = [this] { return m_worker.Cancelled(); };
  TAuditResult result;
  // The lambda uses locals by reference, so Run must not return before the audit has ended; result
  // is read straight after it.
  m_worker.Run([&] { result = TFixityAudit(m_dm).Run(options, feedback); });
  m_audited = result.ok;
  SetRunning(false);

  const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
  const QIcon information = style()->standardIcon(QStyle::SP_MessageBoxInformation);
  // Findings are listed before ok is looked at, so those that come with an error are shown as
  // well. Each item belongs to m_findings, which deletes it on clear().
  for (const TAuditFinding &finding : result.findings)
    new QListWidgetItem(finding.IsFailure() ? warning : information, FindingLine(finding),
                        m_findings);
  QString summary;
  if (!result.ok)
    summary = QStringLiteral("بررسی با خطا متوقف شد: ") + result.error;
  else
    summary = QStringLiteral("دفاتر بررسی شده: %1، فایلها: %2، موارد یافت شده: %3")
                  .arg(result.books)
                  .arg(result.files)
                  .arg(result.FindingCount());
  if (result.cancelled)
    summary += QStringLiteral(" (بررسی نیمه کاره متوقف شد)");
  m_progressText->setText(summary);
}
