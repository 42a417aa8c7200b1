#pragma once

#include <QListWidget>

#include <vector>

struct TImportSession;
class TThumbnailCache;

// The review's thumbnails: as many pages to a line as the width takes, each with its
// row, its quality ball, the repeat badge of a page that seems photographed twice and,
// under the mouse, why it is not good in words. An item's `Qt::UserRole` is its page's
// index in the session's list.
class TReviewGrid : public QListWidget {
  Q_OBJECT
public:
  static constexpr int kThumbnailHeight = 80;
  // The item's quality status; `kRepeatRole` (ui/PageRepeatMarks.h) gives its repeat note.
  static constexpr int kStatusRole = Qt::UserRole + 2;

  explicit TReviewGrid(QWidget *parent = nullptr);

  // Shows the pages shown (indexes into the session's list, in the order shown).
  void SetPages(const TImportSession &session, const std::vector<int> &shown,
                TThumbnailCache &thumbnails);
  // The page of the current item, -1 when none.
  int CurrentPage() const;
  // Makes page current without telling `currentPageChanged`; false when it is not shown.
  bool SelectPage(int page);
  std::vector<int> ShownPages() const;

signals:
  void currentPageChanged(int page);
};
