#include "ui/NotaryListModel.h"

namespace {
enum Column { Code, Name, Nin, Person, Books, Folder, ColumnCount };
// FolderColumn is a plain number in the header; this stops the build if the enum's order drifts
// away from it.
static_assert(Folder == NotaryListModel::FolderColumn);
} // namespace

void NotaryListModel::SetRows(const QVector<TOffice> &rows) {
  beginResetModel();
  m_rows = rows;
  endResetModel();
}

int NotaryListModel::ColumnWidth(int column) {
  // Widths in the order of Column, so Code gets 80 and Folder 245; a column outside the range gets
  // 100.
  static const int widths[ColumnCount] = {80, 288, 130, 179, 97, 245};
  return column >= 0 && column < ColumnCount ? widths[column] : 100;
}

int NotaryListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int NotaryListModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant NotaryListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size())
    return {};
  const TOffice &row = m_rows[index.row()];
  if (role == Qt::TextAlignmentRole && index.column() == Folder)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  // A folder longer than its column is cut; the pointer resting on it shows it whole.
  if (role == Qt::ToolTipRole && index.column() == Folder)
    return row.save_path;
  if (role != Qt::DisplayRole)
    return {};
  switch (index.column()) {
  case Code: return row.code;
  case Name: return row.notary_name;
  case Nin: return row.nin;
  case Person: return row.person_name;
  case Books: return row.book_count;
  case Folder: return row.save_path;
  }
  return {};
}

QVariant NotaryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  switch (section) {
  case Code: return QStringLiteral("کد دفترخانه");
  case Name: return QStringLiteral("نام دفترخانه");
  case Nin: return QStringLiteral("شماره ملی سردفتر");
  case Person: return QStringLiteral("نام و نام خانوادگی سردفتر");
  case Books: return QStringLiteral("تعداد جلد دفاتر");
  case Folder: return QStringLiteral("مسیر ذخیره تصاویر");
  }
  return {};
}
