/*
 * Lets the operator type row numbers, one per line, and puts them into the import session's
 * MissedRowList. Each show loads the editor from the session, and btnOkClick is the one place that
 * writes back, so the session keeps its old list until a confirmation succeeds. okClicked tells
 * the caller how the dialog ended; it is reset on show and set just before accept.
 */
#include "ui/TfrmMissedRows.h"

#include "import/ImportSession.h"
#include "ui/CustomDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMissedRows::TfrmMissedRows(TImportSession &session, QWidget *parent)
    : QDialog(parent), m_session(session) {
  setObjectName(QStringLiteral("frmMissedRows"));
  setWindowTitle(QStringLiteral("شماره صفحات جا افتاده"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  auto *guidance = new QLabel(QStringLiteral(
      "در صورتی که برخی از صفحات جلد دفتر وجود نداشته یا غیر قابل تصویربرداری بوده اند، شماره "
      "آنها را در لیست زیر وارد کنید. هر شماره را در یک خط وارد کنید و کلید اینتر را بزنید."));
  guidance->setWordWrap(true);
  auto *warning = new QLabel(QStringLiteral(
      "توجه! مسئولیت عدم تصویربرداری از صفحاتی که قابل تصویربرداری هستند بر عهده سردفتر می "
      "باشد و ارسال تصاویر دفتر به سازمان تنها با أخذ تأییدیه از سردفتر امکانپذیر خواهد بود."));
  warning->setWordWrap(true);
  warning->setStyleSheet(QStringLiteral("color: red;"));

  memMissed = new QPlainTextEdit;
  memMissed->setObjectName(QStringLiteral("memMissed"));
  memMissed->setLayoutDirection(Qt::LeftToRight);
  btnOk = new QPushButton(QStringLiteral("تأیید"));
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("انصراف"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(guidance);
  layout->addWidget(memMissed, 1);
  layout->addWidget(warning);
  layout->addLayout(buttons);
  resize(420, 420);

  connect(btnOk, &QPushButton::clicked, this, &TfrmMissedRows::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmMissedRows::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  okClicked = false;
  // The editor is refilled from the session, so text left by a cancelled visit is dropped. Rows 4
  // and 9 appear on two lines, with no newline after the last.
  QStringList lines;
  for (int32_t row : m_session.MissedRowList)
    lines << QString::number(row);
  memMissed->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmMissedRows::btnOkClick() {
  const QString text = memMissed->toPlainText();
  // An empty editor may mean a book without missed rows, so the operator is asked; only Yes
  // empties the list, and another answer returns to the open dialog.
  if (text.trimmed().isEmpty()) {
    if (ConfirmDialog(QStringLiteral("ردیف جا افتاده وارد نشده است!\r آیا این دفتر ردیف جا افتاده "
                                     "ندارد؟"),
                      true) != TDialogAnswer::Yes)
      return;
    m_session.MissedRowList.clear();
    okClicked = true;
    accept();
    return;
  }
  // The book keeps its rows until the typed ones are taken: a refusal followed by
  // Cancel must leave the numbering shown in the import grid true.
  TMissedRows typed;
  // Blank lines, words, negative numbers and values too large for int are dropped without a
  // message: "12", "", "abc", "-3", " 7 " gives 12 and 7. Order and duplicates stay as typed.
  for (const QString &line : text.split(QLatin1Char('\n'))) {
    const int row = line.trimmed().toInt(); // not a number: 0
    if (row > 0)
      typed.push_back(row);
  }
  // Text was typed but no line held a positive number. Taking that as an empty list would skip the
  // question asked above.
  if (typed.empty()) {
    WarningDialog(QStringLiteral("شماره ردیف های جا افتاده را وارد کنید!"));
    return;
  }
  m_session.MissedRowList = std::move(typed);
  okClicked = true;
  accept();
}

// Empties the editor alone; the session's list is untouched and fills the editor again at the next
// show.
void TfrmMissedRows::ClearRows() {
  memMissed->clear();
}
