/*
 * Asks for a direction and a number of rows, and moves nothing itself: the answers are read
 * through OkClicked, moveTypeIndex and rowCount. Each show clears the count and OkClicked, while
 * the direction stays as it was last set.
 */
#include "ui/TfrmSwapRows.h"

#include "ui/CustomDialogs.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfrmSwapRows::TfrmSwapRows(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSwapRows"));
  setWindowTitle(QStringLiteral("جابجایی ردیف"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  rgMoveType = new QGroupBox(QStringLiteral("نحوه انتقال"));
  rgMoveType->setObjectName(QStringLiteral("rgMoveType"));
  rgMoveTypeItems = new QButtonGroup(this);
  auto *items = new QVBoxLayout(rgMoveType);
  const QString captions[] = {QStringLiteral("انتقال به بالا"), QStringLiteral("انتقال به پایین")};
  for (int i = 0; i < 2; ++i) {
    auto *item = new QRadioButton(captions[i]);
    item->setObjectName(QStringLiteral("rgMoveType%1").arg(i));
    // The button's id is its index in captions, 0 for up and 1 for down, and moveTypeIndex returns
    // this id. Reordering the captions would change what the id means to callers.
    rgMoveTypeItems->addButton(item, i);
    items->addWidget(item);
  }
  // One button is checked from the start and the group is exclusive, so checkedId does not come
  // back as -1.
  rgMoveTypeItems->button(0)->setChecked(true);

  medtRowCount = new QLineEdit;
  medtRowCount->setObjectName(QStringLiteral("medtRowCount"));
  medtRowCount->setMaxLength(3);
  medtRowCount->setLayoutDirection(Qt::LeftToRight);
  // The field may be empty while typing, and three digits cap the count at 999.
  medtRowCount->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,3}")), medtRowCount));
  auto *count = new QHBoxLayout;
  count->addWidget(new QLabel(QStringLiteral("تعداد:")));
  count->addWidget(medtRowCount);
  count->addStretch();

  btnOk = new QPushButton(QStringLiteral("تأیید"));
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnClose = new QPushButton(QStringLiteral("انصراف"));
  btnClose->setObjectName(QStringLiteral("btnClose"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnClose);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(rgMoveType);
  layout->addLayout(count);
  layout->addLayout(buttons);
  resize(300, sizeHint().height());

  connect(btnOk, &QPushButton::clicked, this, &TfrmSwapRows::btnOkClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSwapRows::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  medtRowCount->clear();
  OkClicked = false;
  medtRowCount->setFocus();
}

int TfrmSwapRows::moveTypeIndex() const {
  return rgMoveTypeItems->checkedId();
}

// Empty text converts to 0 and "007" to 7; btnOkClick keeps an empty count from being confirmed.
int TfrmSwapRows::rowCount() const {
  return medtRowCount->text().trimmed().toInt();
}

void TfrmSwapRows::btnOkClick() {
  if (medtRowCount->text().trimmed().isEmpty()) {
    WarningDialog(QStringLiteral("تعداد انتقال را مشخص کنید!"));
    return;
  }
  // Set before accept, which emits its signals at once, so a slot connected to them already sees
  // the confirmed state.
  OkClicked = true;
  accept();
}
