#include "ui/TfrmDashboard.h"

#include "catalogue/DashboardRows.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/Office.h"
#include "ui/GridModels.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Counted from 0, so this is the ninth column. The delegate and showEvent both rely on it, and it
// must move along if DashboardRows and its titles change their order.
constexpr int kExportedColumn = 8;
}

TfrmDashboard::TfrmDashboard(TdmNotary &dm, const TOffice &office, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_office(office) {
  setObjectName(QStringLiteral("frmDashboard"));
  setWindowTitle(QStringLiteral("آمار کلی دفاتر و صفحات تصویر برداری شده"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);
  const QStringList titles = DashboardTitles();
  sgDashboard = new QTableWidget(0, static_cast<int>(titles.size()));
  sgDashboard->setObjectName(QStringLiteral("sgDashboard"));
  sgDashboard->setHorizontalHeaderLabels(titles);
  sgDashboard->verticalHeader()->hide();
  sgDashboard->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgDashboard->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgDashboard->setShowGrid(true);
  sgDashboard->setItemDelegate(
      new StatusCellDelegate(kExportedColumn, Qt::white, false, sgDashboard));
  lblTotals = new QLabel;
  lblTotals->setObjectName(QStringLiteral("lblTotals"));
  lblTotals->setStyleSheet(QStringLiteral("font-weight: bold;"));
  lblTotals->setWordWrap(true);
  btnClose = new QPushButton(QStringLiteral("خروج"));
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setDefault(true);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(sgDashboard);
  layout->addWidget(lblTotals);
  layout->addWidget(btnClose, 0, Qt::AlignLeft);
  resize(960, 520);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmDashboard::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  SetColumnWidths(sgDashboard, {50, 100, 50, 100, 100, 125, 125, 125, 125});
  // Every column in sight, as far as the screen allows.
  const int needed = sgDashboard->horizontalHeader()->length() + 2 * sgDashboard->frameWidth() +
                     sgDashboard->verticalScrollBar()->sizeHint().width() +
                     layout()->contentsMargins().left() + layout()->contentsMargins().right();
  if (width() < needed)
    resize(needed, height());
  const TExportList books = m_dm.GetExportBookList(m_office.code, true);
  const QVector<QStringList> rows = DashboardRows(books);
  sgDashboard->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size(); ++c) {
      auto *item = new QTableWidgetItem;
      if (c == kExportedColumn) {
        // A built package shows the green check; a book without one says so in words, since
        // a grey check reads as yes.
        const bool exported = rows[r][c] == QLatin1String("1");
        if (exported)
          item->setData(StatusIconRole, 6);
        else
          item->setText(QStringLiteral("خیر"));
        item->setToolTip(exported ? QStringLiteral("فایل ارسال ساخته شده است")
                                  : QStringLiteral("فایل ارسال ساخته نشده است"));
        item->setTextAlignment(Qt::AlignCenter);
      } else {
        item->setText(rows[r][c]);
      }
      sgDashboard->setItem(r, c, item);
    }
  lblTotals->setText(DashboardTotals(books));
}
