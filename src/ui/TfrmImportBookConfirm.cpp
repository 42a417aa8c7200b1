#include "ui/TfrmImportBookConfirm.h"

#include "core/KavoGlobal.h"
#include "core/Office.h"
#include "import/TBookImport.h"
#include "ui/CustomDialogs.h"
#include "ui/StatusIcons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The label is created without a parent; the dialog becomes its owner when the layouts are
// installed. The object name lets the label be looked up by name.
QLabel *Value(const char *name) {
  auto *label = new QLabel;
  label->setObjectName(QLatin1String(name));
  label->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
  return label;
}
} // namespace

TfrmImportBookConfirm::TfrmImportBookConfirm(const TOffice &office, QWidget *parent)
    : QDialog(parent), m_office(office) {
  setObjectName(QStringLiteral("frmImportBookConfirm"));
  setWindowTitle(QStringLiteral("دریافت تأیید ورود تصاویر به نرم افزار"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  lblBookNo = Value("lblBookNo");
  lblCode = Value("lblCode");
  lblBookType = Value("lblBookType");
  lblDuplicate = Value("lblDuplicate");
  lblPageCount = Value("lblPageCount");
  lblMissedCount = Value("lblMissedCount");
  lblLastpage = Value("lblLastpage");
  lblGood = Value("lblGood");
  lblNotBad = Value("lblNotBad");
  lblBad = Value("lblBad");

  auto *sentence = new QHBoxLayout;
  sentence->addWidget(new QLabel(QStringLiteral("شما در حال تأیید تصاویر دفتر ")));
  sentence->addWidget(lblBookNo);
  sentence->addWidget(new QLabel(QStringLiteral("از دفتر خانه شماره")));
  sentence->addWidget(lblCode);
  sentence->addWidget(new QLabel(QStringLiteral("میباشید.")));
  sentence->addStretch();

  // Each value right after its caption: the head of office reads them as sentences.
  auto *grid = new QVBoxLayout;
  // The default icon of -1 means a line without a picture. The test is for 0 or more because 0 is
  // itself a real icon number, used for the first quality line.
  auto addLine = [grid](const QString &caption, QLabel *value, int icon = -1) {
    auto *line = new QHBoxLayout;
    if (icon >= 0) {
      auto *picture = new QLabel;
      picture->setPixmap(StatusIcon(icon));
      line->addWidget(picture);
    }
    line->addWidget(new QLabel(caption));
    line->addWidget(value);
    // The stretch takes up the spare width, so the value stays next to its caption instead of
    // drifting to the far edge.
    line->addStretch(1);
    grid->addLayout(line);
  };
  addLine(QStringLiteral("نوع دفتر:"), lblBookType);
  addLine(QStringLiteral("شماره دفتر مکرر است؟"), lblDuplicate);
  addLine(QStringLiteral("تعداد تصاویر این دفتر عبارتست از: "), lblPageCount);
  addLine(QStringLiteral("تعداد صفحات جاافتاده (غیر قابل تصویربرداری):"), lblMissedCount);
  addLine(QStringLiteral("آخرین صفحه تصویربرداری شده در این دفتر:"), lblLastpage);
  addLine(QStringLiteral("تعداد تصاویر با کیفیت مناسب:"), lblGood, 0);
  addLine(QStringLiteral("تعداد تصاویر با کیفیت قابل قبول:"), lblNotBad, 1);
  addLine(QStringLiteral("تعداد تصاویر با کیفیت نامناسب:"), lblBad, 2);

  lblDoubleSide = new QLabel(QStringLiteral("هر تصویر از این جلد دفتر شامل 2 صفحه میباشد!"));
  lblDoubleSide->setObjectName(QStringLiteral("lblDoubleSide"));
  lblDoubleSide->setAlignment(Qt::AlignCenter);
  lblDoubleSide->setStyleSheet(QStringLiteral("background-color: yellow; font-weight: bold;"));

  // Starts hidden and without text; ShowSummary decides whether it appears.
  lblRepeats = new QLabel;
  lblRepeats->setObjectName(QStringLiteral("lblRepeats"));
  lblRepeats->setAlignment(Qt::AlignCenter);
  lblRepeats->setStyleSheet(QStringLiteral("background-color: #ffd8a8; font-weight: bold;"));
  lblRepeats->hide();

  chkConfirm = new QCheckBox;
  chkConfirm->setObjectName(QStringLiteral("chkConfirm"));
  btnOk = new QPushButton(QStringLiteral("تأیید"));
  btnOk->setObjectName(QStringLiteral("btnOk"));
  // Enter therefore acts as OK, but it still goes through the check box test in btnOkClick.
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("انصراف"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(sentence);
  layout->addLayout(grid);
  layout->addWidget(lblDoubleSide);
  layout->addWidget(lblRepeats);
  layout->addWidget(chkConfirm);
  layout->addLayout(buttons);
  resize(560, sizeHint().height());

  connect(btnOk, &QPushButton::clicked, this, &TfrmImportBookConfirm::btnOkClick);
  // Esc rejects the dialog without passing through this handler; okClicked is then still false
  // because showEvent cleared it.
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    okClicked = false;
    reject();
  });
}

void TfrmImportBookConfirm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  okClicked = false;
  chkConfirm->setChecked(false);
  chkConfirm->setText(HeadStatement(m_office.Person(), m_office.code));
  // Space ticks the statement, Enter confirms.
  chkConfirm->setFocus();
}

void TfrmImportBookConfirm::btnOkClick() {
  if (!chkConfirm->isChecked()) {
    WarningDialog(QStringLiteral("ابتدا صحت اطلاعات دفتر را تأیید نمایید!"));
    return;
  }
  // Set before accept, so the flag is already right when the dialog closes and the caller reads
  // it.
  okClicked = true;
  accept();
}

// Writes the labels only. The tick and okClicked are reset in showEvent, so call this before the
// dialog is shown.
void TfrmImportBookConfirm::ShowSummary(const TImportConfirmation &summary) {
  lblCode->setText(summary.code);
  lblBookNo->setText(summary.bookNo);
  lblDoubleSide->setVisible(summary.doubleSide);
  lblRepeats->setText(RepeatsConfirmText(summary.repeats));
  // With 0 repeats the line takes no room in the dialog; with 3 it appears with its text.
  lblRepeats->setVisible(summary.repeats > 0);
  lblBookType->setText(summary.bookTypeLabel);
  lblDuplicate->setText(summary.duplicateLabel);
  lblPageCount->setText(QString::number(summary.pageCount));
  lblMissedCount->setText(QString::number(summary.missedCount));
  lblLastpage->setText(summary.lastPage);
  lblGood->setText(QString::number(summary.good));
  lblNotBad->setText(QString::number(summary.notBad));
  lblBad->setText(QString::number(summary.bad));
}
