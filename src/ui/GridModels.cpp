#include "ui/GridModels.h"

#include "import/TBookImport.h"
#include "ui/StatusIcons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QTableView>

#include <algorithm>

void BookListModel::SetRows(QVector<TBookRow> rows) {
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

// The warnings are kept apart from the rows and matched by folder name, so they stay in force
// after a later SetRows. Only the book number column is announced as changed. With no rows there
// is no last index to name, hence the check for an empty list.
void BookListModel::SetAuditWarnings(QSet<QString> books) {
  m_auditWarnings = std::move(books);
  if (!m_rows.isEmpty())
    emit dataChanged(index(0, BookNumber), index(rowCount() - 1, BookNumber));
}

bool BookListModel::HasAuditWarning(int row) const {
  if (row < 0 || row >= m_rows.size())
    return false;
  const TBookRow &book = m_rows[row];
  return m_auditWarnings.contains(book.key.FolderName());
}

// A valid parent is a cell, and cells of a table have no children, so the count is 0 there.
int BookListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}
int BookListModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant BookListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size())
    return {};
  const TBookRow &row = m_rows[index.row()];
  // This column answers with an icon number alone: 4 for an exported book, 3 for one that is not.
  // It has no display text.
  if (index.column() == Exported) {
    if (role == StatusIconRole)
      return row.exported ? 4 : 3;
    return {};
  }
  // Roles other than the icon and the tooltip fall through, so a book with a warning still shows
  // its number.
  if (index.column() == BookNumber && HasAuditWarning(index.row())) {
    if (role == Qt::DecorationRole)
      return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    if (role == Qt::ToolTipRole)
      return QStringLiteral("فایلهای این دفتر در آخرین بررسی سالم نبودند");
  }
  if (role != Qt::DisplayRole)
    return {};
  if (index.column() == BookNumber)
    return row.key.number;
  // The letter alone says little to an operator; its name goes beside it.
  const QString name = BookTypeConfirmLabel(row.key.type);
  return name.isEmpty() ? row.book_tp() : row.book_tp() + QStringLiteral(" - ") + name;
}

QVariant BookListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  switch (section) {
  case BookNumber: return QStringLiteral("ش. دفتر");
  case BookType: return QStringLiteral("نوع");
  case Exported: return QStringLiteral("ارسال");
  }
  return {};
}

void PageListModel::SetRows(QVector<TPageRow> rows) {
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

int PageListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}
int PageListModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant PageListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size())
    return {};
  const TPageRow &row = m_rows[index.row()];
  // A quality_status of 1 to 3 becomes icon 0 to 2, so 2 gives icon 1. Other values give -1, for
  // which the delegate draws no icon.
  if (index.column() == Quality) {
    if (role == StatusIconRole)
      return row.quality_status >= 1 && row.quality_status <= 3 ? row.quality_status - 1 : -1;
    return {};
  }
  if (role != Qt::DisplayRole)
    return {};
  return index.column() == PageNumber ? row.page_number : row.extra_f1;
}

QVariant PageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  switch (section) {
  case PageNumber: return QStringLiteral("ش 1");
  case SecondRow: return QStringLiteral("ش 2 ");
  case Quality: return QStringLiteral("وضعیت");
  }
  return {};
}

StatusCellDelegate::StatusCellDelegate(int iconColumn, QColor selectedIconBackground,
                                       bool boldSelectedText, QObject *parent)
    : QStyledItemDelegate(parent), m_iconColumn(iconColumn),
      m_selectedIconBackground(std::move(selectedIconBackground)),
      m_boldSelectedText(boldSelectedText) {}

void StatusCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
  const bool selected = option.state & QStyle::State_Selected;
  if (index.column() != m_iconColumn) {
    QStyleOptionViewItem opt(option);
    if (m_boldSelectedText)
      opt.font.setBold(selected);
    QStyledItemDelegate::paint(painter, opt, index);
    return;
  }
  painter->fillRect(option.rect,
                    selected ? m_selectedIconBackground : option.palette.base().color());
  const int icon = index.data(StatusIconRole).toInt(nullptr);
  if (index.data(StatusIconRole).isValid() && icon >= 0) {
    const QPixmap &pixmap = StatusIcon(icon);
    const QPoint topLeft = option.rect.center() - QPoint(pixmap.width() / 2, pixmap.height() / 2);
    painter->drawPixmap(topLeft, pixmap);
  } else if (!index.data(Qt::DisplayRole).toString().isEmpty()) {
    // A cell of the column that says its state in words instead.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.backgroundBrush = Qt::NoBrush;
    opt.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, opt, index);
  }
}

void SetColumnWidths(QTableView *grid, const QVector<int> &widths) {
  // The titles are set in bold by the style sheet, with a little room on either side.
  QFont bold = grid->horizontalHeader()->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  // Stops at the shorter of widths and the model's columns; columns beyond widths keep their size.
  for (int c = 0; c < widths.size() && c < grid->model()->columnCount(); ++c) {
    const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
    // A title 70 pixels wide needs 86, so a given width of 80 grows to 86 while 100 stays.
    grid->setColumnWidth(c, std::max(widths[c], metrics.horizontalAdvance(title) + 16));
  }
}
