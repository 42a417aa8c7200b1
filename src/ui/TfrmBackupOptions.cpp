#include "ui/TfrmBackupOptions.h"

#include "catalogue/CatalogueBackup.h"
#include "core/AppPaths.h"
#include "core/KavoGlobal.h"
#include "ui/CustomDialogs.h"
#include "ui/FileChooser.h"
#include "ui/PathText.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfrmBackupOptions::TfrmBackupOptions(TdmNotary &dm, const TAppPaths &paths, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_paths(paths) {
  setObjectName(QStringLiteral("frmBackupOptions"));
  setWindowTitle(QStringLiteral("تنظیمات تهیه پشتیبان"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  pnlLastBackup = new QLabel;
  pnlLastBackup->setObjectName(QStringLiteral("pnlLastBackup"));
  pnlLastBackup->setFrameShape(QFrame::StyledPanel);
  pnlLastBackup->setAlignment(Qt::AlignCenter);
  pnlLastBackup->setMinimumHeight(32);
  pbBackup = new QProgressBar;
  pbBackup->setObjectName(QStringLiteral("pbBackup"));
  btnDoBackup = new QPushButton(QStringLiteral("تهیه نسخه پشتیبان"));
  btnDoBackup->setObjectName(QStringLiteral("btnDoBackup"));
  btnDoBackup->setDefault(true);
  btnBackupElsewhere = new QPushButton(QStringLiteral("پشتیبان در فولدر دیگر..."));
  btnBackupElsewhere->setObjectName(QStringLiteral("btnBackupElsewhere"));
  btnBackupElsewhere->setToolTip(QStringLiteral(
      "یک نسخه پشتیبان در فولدر یا درایو دیگری که انتخاب می کنید (مثلاً حافظه جانبی) ذخیره می شود"));
  btnCancel = new QPushButton(QStringLiteral("انصراف"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  timerBackup = new QTimer(this);
  timerBackup->setObjectName(QStringLiteral("timerBackup"));
  timerBackup->setInterval(1000);
  auto *note = new QLabel(QStringLiteral(
      "فایل پشتیبان در شاخه DB_BACKUPS  که در مسیر اجرای برنامه قرار دارد، ذخیره خواهد شد!"));
  note->setWordWrap(true);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnDoBackup);
  buttons->addWidget(btnBackupElsewhere);
  buttons->addWidget(btnCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(pnlLastBackup);
  layout->addWidget(note);
  layout->addWidget(pbBackup);
  layout->addLayout(buttons);
  setFixedWidth(560);

  connect(btnDoBackup, &QPushButton::clicked, this, &TfrmBackupOptions::btnDoBackupClick);
  connect(btnBackupElsewhere, &QPushButton::clicked, this,
          &TfrmBackupOptions::btnBackupElsewhereClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(timerBackup, &QTimer::timeout, this, &TfrmBackupOptions::timerBackupTimer);
}

void TfrmBackupOptions::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  CatalogueBackup backup(m_dm, m_paths.DATA_PATH, m_paths.DB_BACKUP_PATH);
  pnlLastBackup->setText(QStringLiteral(" آخرین تاریخ تهیه پشتیبان: ") +
                         backup.GetLastBackupDate());
  pbBackup->hide();
  backupDone = false;
  btnDoBackup->setEnabled(true);
  btnCancel->setEnabled(true);
  btnDoBackup->setVisible(!AutoBackup);
  btnBackupElsewhere->setVisible(!AutoBackup);
  btnBackupElsewhere->setEnabled(true);
  btnCancel->setVisible(!AutoBackup);
  if (AutoBackup)
    timerBackup->start();
  else
    timerBackup->stop();
}

void TfrmBackupOptions::timerBackupTimer() {
  // A QTimer repeats until stopped. Left running, it would tick again after a failed backup, which
  // keeps the dialog open, and start another one.
  timerBackup->stop();
  btnDoBackup->setEnabled(false);
  btnCancel->setEnabled(false);
  btnDoBackupClick();
}

void TfrmBackupOptions::btnDoBackupClick() {
  BackUpInto(m_paths.DB_BACKUP_PATH);
}

void TfrmBackupOptions::btnBackupElsewhereClick() {
  const QString folder =
      ChooseFolder(this, QStringLiteral("فولدر ذخیره نسخه پشتیبان را انتخاب کنید"),
                   FieldStartFolder({}, m_otherFolder))
          .trimmed();
  if (folder.isEmpty())
    return;
  m_otherFolder = folder;
  BackUpInto(folder);
}

void TfrmBackupOptions::BackUpInto(const QString &folder) {
  pbBackup->setRange(0, 100);
  pbBackup->setValue(0);
  pbBackup->show();
  CatalogueBackup backup(m_dm, m_paths.DATA_PATH, folder);
  // Only the program's own folder is pruned: another holds what its owner keeps there.
  const CatalogueBackup::Result result =
      backup.MakeBackup(Now(), folder == m_paths.DB_BACKUP_PATH ? CatalogueBackup::Prune::Yes
                                                                : CatalogueBackup::Prune::No);
  if (!result.ok) {
    WarningDialog(QStringLiteral("در تهیه پشتیبان خطای زیر به وجود آمد:\r") + result.error);
    return;
  }
  if (!AutoBackup)
    InfoDialog(QStringLiteral("فایل پشتیبان تهیه شد.\r") +
               LeftToRightText(QDir::toNativeSeparators(result.fileName)));
  backupDone = true;
  accept();
}
