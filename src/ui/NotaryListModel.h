#pragma once

#include "core/Office.h"

#include <QAbstractTableModel>
#include <QVector>

// The office list as the grid shows it.
class NotaryListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;

  void SetRows(const QVector<TOffice> &rows);
  const QVector<TOffice> &Rows() const { return m_rows; }
  static int ColumnWidth(int column);
  // The column of the archive folder ("مسیر ذخیره تصاویر").
  static constexpr int FolderColumn = 5;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  QVector<TOffice> m_rows;
};
