/*
 * Builds a modal notice of fixed lines, each an icon beside a text, with one button that closes
 * it. The constructor does all the work: AddLine appends one row to the grid per call, so the
 * order of the calls is the order on screen. The Tone passed with each text picks its icon and
 * style sheet.
 */
#include "ui/TfrmCameraHint.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
enum class Tone { Heading, Allowed, Refused, RefusedHeading };

void AddLine(QGridLayout *grid, QStyle *style, const QString &text, Tone tone) {
  // An empty QGridLayout already counts one row, so the first line goes to row 1, the second to
  // row 2, and row 0 stays empty.
  const int row = grid->rowCount();
  // Heading sets only the css and keeps this information icon; the other tones replace it.
  QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
  QString css;
  switch (tone) {
  case Tone::Heading: css = QStringLiteral("font-weight: bold;"); break;
  case Tone::Allowed:
    icon = QStyle::SP_DialogApplyButton;
    css = QStringLiteral("color: green;");
    break;
  case Tone::Refused:
    icon = QStyle::SP_MessageBoxCritical;
    css = QStringLiteral("color: red;");
    break;
  case Tone::RefusedHeading:
    icon = QStyle::SP_MessageBoxWarning;
    css = QStringLiteral("color: red; font-weight: bold;");
    break;
  }
  // Neither label has a parent yet; the dialog takes them over when the grid joins its layout.
  auto *picture = new QLabel;
  picture->setPixmap(style->standardIcon(icon).pixmap(20, 20));
  auto *label = new QLabel(text);
  label->setWordWrap(true);
  label->setStyleSheet(css);
  grid->addWidget(picture, row, 0, Qt::AlignTop);
  grid->addWidget(label, row, 1);
}
} // namespace

TfrmCameraHint::TfrmCameraHint(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCameraHint"));
  setWindowTitle(QStringLiteral("نوع دوربین مورد تأیید"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  auto *grid = new QGridLayout;
  // Spare width goes to the text column, which leaves the icon column at its own size.
  grid->setColumnStretch(1, 1);
  QStyle *s = style();
  AddLine(grid, s, QStringLiteral("برای تصویربرداری از دفاتر:"), Tone::Heading);
  AddLine(grid, s,
          QStringLiteral("تنها استفاده از اسکنر کتاب یا دوربین عکاسی SLR یا DSLR مجاز می باشد."),
          Tone::Allowed);
  AddLine(grid, s,
          QStringLiteral("دوربین مورد استفاده باید بتواند تصویری با حداقل رزولوشن 5000 پیکسل واقعی "
                         "در عرض تصویر را تولید کند."),
          Tone::Allowed);
  AddLine(
      grid, s,
      QStringLiteral("استفاده از دوربین تلفن هوشمند یا دوربینهای کامپکت خانگی به دلیل حسگر نور و "
                     "لنز ضعیف مناسب و مورد قبول نمی باشد."),
      Tone::Refused);
  AddLine(grid, s, QStringLiteral("توجه: "), Tone::RefusedHeading);
  AddLine(
      grid, s,
      QStringLiteral("دقت نمایید تصویربرداری با استفاده از دوربین های ضعیف مانند دوربین تلفن همراه "
                     "و تغییر اندازه تصاویر با استفاده از نرم افزار موجب کاهش کیفیت و تاری تصاویر "
                     "شده و مسئولیت این نوع تصویر برداری بر عهده سردفتر می باشد."),
      Tone::Refused);

  btnOk = new QPushButton(QStringLiteral("تأیید"));
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(btnOk, 0, Qt::AlignCenter);
  resize(520, sizeHint().height());
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}
