#include "ui/TfrmChangeHistory.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The pieces join into one string, in which an empty line parts two releases. The constructor
// decodes it with fromUtf8, so its bytes have to be UTF-8; in another encoding the Persian text
// would come out garbled.
const char kReleaseNotes[] =
    "نسخه 1.0.2.0 - 1405/09/23\n"
    "- فهرست دفترخانه ها و ثبت اطلاعات دفترخانه با کنترل شماره ملی سردفتر\n"
    "- برآورد فضای مورد نیاز برای ذخیره تصاویر\n"
    "- پایگاه داده رمزگذاری شده برنامه\n"
    "- ابزار خط فرمان برای کارهای گروهی\n"
    "\n"
    "نسخه 1.0.1.0 - 1405/08/10\n"
    "- رابط کاربری راست به چپ با قلم فارسی\n"
    "\n"
    "نسخه 1.0.0.0 - 1405/07/01\n"
    "- نخستین نسخه\n";
}

TfrmChangeHistory::TfrmChangeHistory(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmChangeHistory"));
  setWindowTitle(QStringLiteral("تاریخچه تغییرات برنامه"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);
  memHistory = new QPlainTextEdit;
  memHistory->setObjectName(QStringLiteral("memHistory"));
  memHistory->setReadOnly(true);
  memHistory->setPlainText(QString::fromUtf8(kReleaseNotes));
  auto *close = new QPushButton(QStringLiteral("تأیید"));
  close->setDefault(true);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(memHistory);
  layout->addWidget(close, 0, Qt::AlignCenter);
  resize(560, 420);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
