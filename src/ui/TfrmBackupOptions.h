#pragma once

#include <QDateTime>
#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TdmNotary;
struct TAppPaths;

// Backs the catalogue up, on request (manual mode) or by itself a second
// after it opens (automatic mode).
class TfrmBackupOptions : public QDialog {
  Q_OBJECT
public:
  TfrmBackupOptions(TdmNotary &dm, const TAppPaths &paths, QWidget *parent = nullptr);

  bool AutoBackup = false; // set by the opener
  bool backupDone = false; // read by the opener

  // The clock of the backup names; tests pin it.
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

  void btnDoBackupClick();
  void timerBackupTimer();

protected:
  void showEvent(QShowEvent *event) override;

private:
  TdmNotary &m_dm;
  const TAppPaths &m_paths;

  QLabel *pnlLastBackup;
  QProgressBar *pbBackup;
  QPushButton *btnDoBackup;
  QPushButton *btnCancel;
  QTimer *timerBackup;
};
