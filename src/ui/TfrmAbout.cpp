/*
 * Builds a modal box of fixed size under a banner painted in code. The version and data folder
 * labels start empty and get their texts from the two setters. The labels are made without a
 * parent; adding them to the layout hands them to the dialog.
 */
#include "ui/TfrmAbout.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPixmap Banner() {
  QPixmap pixmap(420, 90);
  QPainter p(&pixmap);
  QLinearGradient g(0, 0, 420, 90);
  g.setColorAt(0, QColor(0x5B, 0x2C, 0x83));
  g.setColorAt(1, QColor(0xB3, 0x8C, 0xD9));
  p.fillRect(pixmap.rect(), g);
  p.setPen(Qt::white);
  QFont f(QStringLiteral("Tahoma"));
  // Set in pixels rather than points, so the text keeps its proportion to the 420×90 banner
  // whatever the screen's font scaling.
  f.setPixelSize(34);
  f.setBold(true);
  p.setFont(f);
  p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Quillon"));
  return pixmap;
}
} // namespace

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("درباره ..."));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);

  auto *banner = new QLabel;
  banner->setPixmap(Banner());
  banner->setAlignment(Qt::AlignCenter);
  auto *title = new QLabel(QStringLiteral("نرم افزار آماده سازی تصاویر دفاتر ثبت اسناد رسمی"));
  auto *project = new QLabel(QStringLiteral("طرح بایگانی الکترونیکی دفاتر دفترخانه ها"));
  lblVersion = new QLabel;
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  lblVersion->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
  // Where this copy keeps its catalogue, settings and backups.
  lblDataFolder = new QLabel;
  lblDataFolder->setObjectName(QStringLiteral("lblDataFolder"));
  // The dialog runs right to left, but a folder path has to read left to right.
  lblDataFolder->setLayoutDirection(Qt::LeftToRight);
  lblDataFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto *dataCaption = new QLabel(QStringLiteral("محل داده ها:"));
  auto *credit1 = new QLabel(QStringLiteral("طراحی و توسعه: تیم نرم افزار Quillon"));
  auto *credit2 = new QLabel(QStringLiteral("کلیه حقوق این نرم افزار محفوظ است."));
  btnOk = new QPushButton(QStringLiteral("تأیید"));
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(banner);
  // The order of this list is the order on screen, from below the banner down to the button.
  for (QLabel *l : {title, project, lblVersion, dataCaption, lblDataFolder, credit1, credit2}) {
    l->setAlignment(Qt::AlignCenter);
    layout->addWidget(l);
  }
  layout->addWidget(btnOk, 0, Qt::AlignCenter);
  // Ties the dialog to the layout's size hint: it grows when a setter puts in a longer text, and
  // the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAbout::SetDataFolderText(const QString &text) {
  lblDataFolder->setText(text);
}

void TfrmAbout::SetVersionText(const QString &text) {
  lblVersion->setText(text);
}
