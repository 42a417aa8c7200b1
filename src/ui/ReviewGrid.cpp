#include "ui/ReviewGrid.h"

#include "import/ImportSession.h"
#include "import/TBookImport.h"
#include "ui/PageRepeatMarks.h"
#include "ui/StatusIcons.h"

#include <QPainter>
#include <QSignalBlocker>

namespace {
constexpr int kCellWidth = 128;

// The thumbnail with its ball in one corner and, for a repeat, the badge in the other.
QPixmap PageIcon(const QPixmap &thumbnail, int status, bool repeat, int height) {
  QPixmap icon(kCellWidth - 12, height);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  if (thumbnail.isNull()) {
    painter.fillRect(QRect(20, 4, icon.width() - 40, height - 8), QColor(225, 225, 225));
  } else {
    const QPixmap scaled =
        thumbnail.scaled(icon.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawPixmap((icon.width() - scaled.width()) / 2, (height - scaled.height()) / 2, scaled);
  }
  if (status >= 1 && status <= 3) {
    const QPixmap &ball = StatusIcon(status - 1);
    painter.drawPixmap(icon.width() - ball.width() - 2, 2, ball);
  }
  if (repeat)
    PaintRepeatMark(&painter, QRect(0, 0, 24, 22));
  return icon;
}
} // namespace

TReviewGrid::TReviewGrid(QWidget *parent) : QListWidget(parent) {
  setViewMode(QListView::IconMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setIconSize(QSize(kCellWidth - 12, kThumbnailHeight));
  setGridSize(QSize(kCellWidth, kThumbnailHeight + 30));
  setSpacing(4);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0)
      emit currentPageChanged(item(row)->data(Qt::UserRole).toInt());
  });
}

void TReviewGrid::SetPages(const TImportSession &session, const std::vector<int> &shown,
                           TThumbnailCache &thumbnails) {
  const QSignalBlocker blocker(this);
  clear();
  const std::vector<int> partners = session.Repeats.Partners(session.PageList);
  for (const int page : shown) {
    const TBookInfo &bi = session.PageList[size_t(page)];
    const int partner = partners[size_t(page)];
    auto *cell = new QListWidgetItem(PageRowLabel(bi));
    cell->setData(Qt::UserRole, page);
    cell->setData(kStatusRole, bi.status);
    if (partner >= 0)
      cell->setData(kRepeatRole, RepeatNote(PageRowLabel(session.PageList[size_t(partner)])));
    cell->setIcon(PageIcon(thumbnails.Get(session.ProcessedFile(page), kThumbnailHeight), bi.status,
                           partner >= 0, kThumbnailHeight));
    cell->setTextAlignment(Qt::AlignCenter);
    QStringList tip{QStringLiteral("ردیف ") + PageRowLabel(bi) + QStringLiteral(" - ") +
                    bi.file_name.text()};
    const QStringList reasons = session.Reasons(page);
    tip << (reasons.isEmpty() ? QStringList{QStringLiteral("کیفیت تصویر مناسب است")} : reasons);
    cell->setToolTip(tip.join(QLatin1Char('\n')));
    addItem(cell);
  }
}

int TReviewGrid::CurrentPage() const {
  const QListWidgetItem *cell = currentItem();
  return cell ? cell->data(Qt::UserRole).toInt() : -1;
}

bool TReviewGrid::SelectPage(int page) {
  for (int row = 0; row < count(); ++row)
    if (item(row)->data(Qt::UserRole).toInt() == page) {
      const QSignalBlocker blocker(this);
      setCurrentRow(row);
      scrollToItem(item(row));
      return true;
    }
  const QSignalBlocker blocker(this);
  setCurrentRow(-1);
  return false;
}

std::vector<int> TReviewGrid::ShownPages() const {
  std::vector<int> pages;
  for (int row = 0; row < count(); ++row)
    pages.push_back(item(row)->data(Qt::UserRole).toInt());
  return pages;
}
