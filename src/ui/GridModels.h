#pragma once

#include "catalogue/BookRows.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVector>

class QTableView;

// The office's books as the main window lists them.
class BookListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { BookNumber, BookType, Exported, ColumnCount };
  using QAbstractTableModel::QAbstractTableModel;
  void SetRows(QVector<TBookRow> rows);
  const QVector<TBookRow> &Rows() const { return m_rows; }
  // Books (by folder name) whose files failed their last audit: a warning icon
  // beside the book number.
  void SetAuditWarnings(QSet<QString> books);
  bool HasAuditWarning(int row) const;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  QVector<TBookRow> m_rows;
  QSet<QString> m_auditWarnings;
};

// The pages of one book.
class PageListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { PageNumber, SecondRow, Quality, ColumnCount };
  using QAbstractTableModel::QAbstractTableModel;
  void SetRows(QVector<TPageRow> rows);
  const QVector<TPageRow> &Rows() const { return m_rows; }
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  QVector<TPageRow> m_rows;
};

// The role that gives the status icon index of a cell, -1 for none.
constexpr int StatusIconRole = Qt::UserRole + 1;

// Draws the grids' cells: status icons centred on a filled cell (white or
// another colour when the row is selected), and the selected row's text in bold.
class StatusCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  StatusCellDelegate(int iconColumn, QColor selectedIconBackground, bool boldSelectedText,
                     QObject *parent);
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;

private:
  int m_iconColumn;
  QColor m_selectedIconBackground;
  bool m_boldSelectedText;
};

// Gives each column of grid its width from widths, widened where its header text would
// otherwise be cut. Call once the grid is polished (shown), when the header's font is known.
void SetColumnWidths(QTableView *grid, const QVector<int> &widths);
