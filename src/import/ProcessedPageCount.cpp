#include "import/ProcessedPageCount.h"

#include <QDir>
#include <QSet>

TProcessedPageCount::TProcessedPageCount(const QString &tempFolder, const TPageList &pages)
    : m_folder(tempFolder), m_seen(pages.size(), false) {
  m_names.reserve(static_cast<qsizetype>(pages.size()));
  for (const TBookInfo &page : pages)
    m_names << page.file_name.text();
}

int TProcessedPageCount::Count() {
  if (m_done == total())
    return m_done;
  // One listing of the folder instead of one look-up per page: the count runs every
  // few hundred milliseconds over books of several hundred pages.
  const QStringList present = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
  const QSet<QString> names(present.begin(), present.end());
  for (size_t i = 0; i < m_seen.size(); ++i)
    if (!m_seen[i] && names.contains(m_names[static_cast<qsizetype>(i)])) {
      m_seen[i] = true;
      ++m_done;
    }
  return m_done;
}

QString ProcessedPagesText(int done, int total) {
  return QString::number(done) + QStringLiteral(" از ") + QString::number(total);
}

QString ProcessingStoppedText() {
  return QStringLiteral("پردازش تصاویر متوقف شد.\rتصاویر این دفتر پردازش نشدند و فهرست تصاویر "
                        "تغییر نکرد. برای پردازش، فولدر دفتر را دوباره انتخاب کنید.");
}
