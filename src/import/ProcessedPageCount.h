#pragma once

#include "import/BookHelper.h"

#include <QString>
#include <QStringList>

#include <vector>

// How many pages of a batch are processed: a page counts once a file of its name is in
// the temporary folder. The image processor writes every page under a temporary name and
// renames it into place, so a file found under the page's own name is complete.
class TProcessedPageCount {
public:
  TProcessedPageCount() = default;
  TProcessedPageCount(const QString &tempFolder, const TPageList &pages);

  // Lists the folder once and returns the count; the count never goes down, so a page
  // that was seen stays counted even if its file is renamed away later.
  int Count();
  int done() const { return m_done; }
  int total() const { return static_cast<int>(m_names.size()); }

private:
  QString m_folder;
  QStringList m_names;      // file name of each page, in page order
  std::vector<bool> m_seen; // per page
  int m_done = 0;
};

// The progress line of the batch dialog: "done از total".
QString ProcessedPagesText(int done, int total);

// Told when the batch window is closed while the pages are processed.
QString ProcessingStoppedText();
