#pragma once

#include "catalogue/TFixityAudit.h"
#include "ui/TWindowWorker.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class TdmNotary;

// The line of the findings list for finding.
QString FindingLine(const TAuditFinding &finding);

// The audit of an office's archive: every recorded book's files read and
// compared with the values stored when they were recorded, with progress and
// one line per finding. Controls: btnStart, btnCancel, btnClose, pbAudit,
// lblProgress, lstFindings.
class TfrmAudit : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAudit(TdmNotary &dm, QWidget *parent = nullptr);

  // The office whose books the next run audits.
  void SetOffice(const QString &code) { m_code = code; }
  // The last run ended without an error (it may have found faults); the manual's
  // pictures wait for it.
  bool Audited() const { return m_audited; }

  void btnStartClick();

protected:
  void showEvent(QShowEvent *event) override;
  void reject() override;

private:
  void SetRunning(bool running);

  TdmNotary &m_dm;
  QString m_code;
  bool m_audited = false;
  TWindowWorker m_worker; // reads the files; btnCancel stops it

  QLabel *m_progressText;
  QProgressBar *m_progress;
  QListWidget *m_findings;
  QPushButton *m_start;
  QPushButton *m_cancel;
  QPushButton *m_close;
};
