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
  // Manual mode: a copy in a folder the operator chooses (another drive, a removable one),
  // besides the copies kept in DB_BACKUPS.
  void btnBackupElsewhereClick();
  void timerBackupTimer();

protected:
  void showEvent(QShowEvent *event) override;

private:
  // Makes the copy in folder; tells the operator and closes on success.
  void BackUpInto(const QString &folder);

  TdmNotary &m_dm;
  const TAppPaths &m_paths;
  QString m_otherFolder; // chosen last for a copy elsewhere in this run

  QLabel *pnlLastBackup;
  QProgressBar *pbBackup;
  QPushButton *btnDoBackup;
  QPushButton *btnBackupElsewhere;
  QPushButton *btnCancel;
  QTimer *timerBackup;
};
