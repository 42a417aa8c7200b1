#include "packages/TPackageDeepCheck.h"

#include "core/BookKey.h"
#include "core/MemoryGate.h"
#include "core/QuillonError.h"
#include "imaging/CodecError.h"
#include "imaging/JpegInspection.h"
#include "imaging/PageBudget.h"
#include "packages/BookInfoReader.h"
#include "packages/PackageReading.h"
#include "packages/PageIdentity.h"
#include "packages/TZipArchive.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {
enum class TEntryKind { Page, Stray, Other };

struct TTask {
  int index = 0;
  QString name;
  TEntryKind kind = TEntryKind::Other;
  int row = -1;
};

struct TRowExpectation {
  TIdentificationText identity; // what the page's text must name
  QString file;
  TBookInfoPage page;
};

bool IsPageImage(const QString &name) {
  return name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
}

int PositiveNumber(const QString &text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok && value > 0 ? value : 0;
}

// A cropped page keeps the size of the photograph in its row; the crop may
// take one white column and row from beyond its edge.
bool SizeFits(const TJpegInspection &image, const TBookInfoPage &row) {
  const int width = PositiveNumber(row.Width);
  const int height = PositiveNumber(row.Height);
  if (width == 0 || height == 0)
    return true; // a row without a size cannot be held against its image
  if (row.is_cropped == QLatin1String("true"))
    return image.width <= width + 1 && image.height <= height + 1;
  return image.width == width && image.height == height;
}

// The pages decoded at one time and the budget they share.
struct TPageMemory {
  TMemoryGate gate;
  size_t budget;
};

void CheckPage(const QByteArray &data, const TTask &task, const TRowExpectation &row,
               const TKeys &keys, TPageMemory &memory, QVector<TDeepFailure> &failures) {
  TJpegInspection image;
  TMemoryGate::TTicket ticket(memory.gate);
  try {
    // The page's bytes, what decoding it holds and the libraries' allowance.
    const auto admit = [&](int width, int height, size_t decodeBytes) {
      const size_t needed = size_t(data.size()) + decodeBytes + kPageFixedBytes;
      CheckPageBudget(width, height, needed, memory.budget);
      ticket.Enter(needed);
    };
    image = InspectJpeg(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()),
                        admit);
  } catch (const TCodecError &e) {
    failures.append(
        {dcUndecodablePage, task.name,
         QStringLiteral("تصویر قابل خواندن نیست: ") + QString::fromStdString(e.what())});
    return;
  }
  const TIdentityJudgement identity = JudgeIdentificationText(
      image.hasXpSubject ? image.xpSubject : QByteArray(), row.identity, keys);
  if (identity.match == TIdentityMatch::Unreadable)
    failures.append({dcNoIdentification, task.name, QStringLiteral("متن شناسایی ندارد")});
  else if (identity.match == TIdentityMatch::Elsewhere)
    failures.append(
        {dcForeignPage, task.name, QStringLiteral("متن شناسایی متعلق به ") + identity.named});
  // A page replaced after its book was recorded has its row rewritten with it.
  if (!SizeFits(image, row.page))
    failures.append({dcSizeDiffers, task.name,
                     QStringLiteral("اندازه تصویر %1x%2 با ردیف سند (%3x%4) یکسان نیست")
                         .arg(image.width)
                         .arg(image.height)
                         .arg(row.page.Width, row.page.Height)});
}

void CheckTask(const TZipArchive &zip, const TTask &task, const QVector<TRowExpectation> &rows,
               const TKeys &keys, TPageMemory &memory, QVector<TDeepFailure> &failures) {
  QByteArray data;
  try {
    data = zip.ReadEntry(task.index, kMaxEntrySize);
  } catch (const QuillonError &e) {
    failures.append({dcDamagedEntry, task.name, DamagedEntryText(e.message())});
    return;
  }
  if (task.kind == TEntryKind::Stray)
    failures.append({dcImageWithoutRow, task.name, QStringLiteral("ردیفی در سند ندارد")});
  else if (task.kind == TEntryKind::Page)
    CheckPage(data, task, rows[task.row], keys, memory, failures);
}

TBookInfoDocument ReadDocument(const TZipArchive &zip, const QString &stem, const TKeys &keys,
                               QString &name) {
  const int index = zip.FindFirst(stem + QStringLiteral("*.bookinfo"));
  if (index < 0)
    throw QuillonError(QStringLiteral("no document"));
  name = zip.EntryNames().value(index);
  return ReadBookInfoDocument(zip.ReadEntry(index, kMaxDocumentSize), keys);
}
} // namespace

TPackageDeepCheck::TPackageDeepCheck(const TKeys &keys, int threads)
    : m_keys(keys),
      m_threads(threads > 0 ? threads : std::max(1, int(std::thread::hardware_concurrency()))),
      m_pageMemoryBudget(kDefaultPageBudget) {}

TDeepCheckResult TPackageDeepCheck::Check(const QString &zipFile, const QByteArray &password,
                                          const QString &stem,
                                          const TDeepProgress &progress) const {
  TDeepCheckResult result;
  TZipArchive zip;
  if (!zip.Open(zipFile, TZipArchive::Mode::Read, password)) {
    result.failures.append({dcDamagedEntry, zipFile, QStringLiteral("فایل باز نمی شود")});
    result.pagesFailed = 1;
    return result;
  }
  QString documentName = stem + QStringLiteral(".bookinfo");
  TBookInfoDocument document;
  try {
    document = ReadDocument(zip, stem, m_keys, documentName);
  } catch (const QuillonError &e) {
    result.failures.append({dcDamagedEntry, documentName, e.message()});
    result.pagesFailed = 1;
    return result;
  }

  TBookKey book{document.office.code, {}, {}, {}};
  if (!document.books.isEmpty()) {
    const TBookInfoBook &first = document.books.first();
    book = {document.office.code, first.book_number, first.book_type, first.book_duplicated};
  }
  QVector<TRowExpectation> rows;
  QHash<QString, int> rowOfFile; // lower-case file name: entry names ignore letter case
  for (const TBookInfoPage &page : document.pages) {
    const TIdentificationText identity{
        document.office.nin, book.code,        book.number, book.type,
        book.duplicate,      page.page_number, {}};
    TRowExpectation row{identity, book.PageFileName(page.page_number, page.row_duplicated), page};
    rowOfFile.insert(row.file.toLower(), int(rows.size()));
    rows.append(row);
  }

  std::vector<TTask> tasks;
  QSet<int> rowsWithImage;
  const QStringList names = zip.EntryNames();
  for (int i = 0; i < names.size(); ++i) {
    TTask task{i, names[i], TEntryKind::Other, -1};
    if (IsPageImage(names[i])) {
      task.row = rowOfFile.value(names[i].toLower(), -1);
      task.kind = task.row < 0 ? TEntryKind::Stray : TEntryKind::Page;
      if (task.row >= 0)
        rowsWithImage.insert(task.row);
    }
    tasks.push_back(task);
  }
  zip.Discard();
  const int totalPages = int(std::count_if(
      tasks.begin(), tasks.end(), [](const TTask &t) { return t.kind != TEntryKind::Other; }));

  std::vector<QVector<TDeepFailure>> outcomes(tasks.size());
  TPageMemory memory{TMemoryGate(m_pageMemoryBudget), m_pageMemoryBudget};
  std::atomic<size_t> next{0};
  std::atomic<int> pagesDone{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable wake;
  int finished = 0;
  const int workerCount = std::max(1, std::min<int>(m_threads, int(tasks.size())));
  std::vector<std::thread> workers;
  for (int w = 0; w < workerCount; ++w)
    workers.emplace_back([&] {
      // Each thread reads through a handle of its own: libzip's are not shared.
      TZipArchive own;
      const bool open = own.Open(zipFile, TZipArchive::Mode::Read, password);
      for (size_t t = next++; t < tasks.size() && !stop; t = next++) {
        const TTask &task = tasks[t];
        try {
          if (!open)
            outcomes[t].append({dcDamagedEntry, task.name, QStringLiteral("فایل باز نمی شود")});
          else
            CheckTask(own, task, rows, m_keys, memory, outcomes[t]);
        } catch (const std::exception &e) {
          outcomes[t].append({task.kind == TEntryKind::Page ? dcUndecodablePage : dcDamagedEntry,
                              task.name, QString::fromLocal8Bit(e.what())});
        }
        if (task.kind != TEntryKind::Other) {
          ++pagesDone;
          wake.notify_one();
        }
      }
      const std::lock_guard<std::mutex> lock(mutex);
      ++finished;
      wake.notify_one();
    });

  // Progress and the cancel question stay on the caller's thread, where a
  // window may repaint between pages.
  int reported = -1;
  for (;;) {
    bool allFinished = false;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait_for(lock, std::chrono::milliseconds(100),
                    [&] { return finished == workerCount || pagesDone != reported; });
      allFinished = finished == workerCount;
    }
    const int done = pagesDone;
    if (done != reported && progress.page)
      progress.page(done, totalPages);
    reported = done;
    if (!stop && progress.cancelled && progress.cancelled())
      stop = true;
    if (allFinished)
      break;
  }
  for (std::thread &worker : workers)
    worker.join();
  if (stop) {
    result.cancelled = true;
    return result;
  }

  for (const QVector<TDeepFailure> &outcome : outcomes)
    result.failures += outcome;
  for (int r = 0; r < rows.size(); ++r)
    if (!rowsWithImage.contains(r))
      result.failures.append(
          {dcMissingImage, rows[r].file, QStringLiteral("تصویر این ردیف در فایل نیست")});
  QSet<QString> failedFiles;
  for (const TDeepFailure &failure : result.failures)
    failedFiles.insert(failure.file.toLower());
  result.pagesChecked = totalPages;
  result.pagesFailed = int(failedFiles.size());
  return result;
}

QString TPackageDeepCheck::FailureLine(const QString &stem, const TDeepFailure &failure) {
  return InvalidPackageLine(stem, failure.code) + QLatin1Char(' ') + failure.file +
         QStringLiteral(": ") + failure.detail;
}

QString TPackageDeepCheck::PagesLine(const QString &stem, int checked, int failed) {
  return QStringLiteral("فایل ") + stem + QStringLiteral(": ") + QString::number(checked) +
         QStringLiteral(" صفحه بررسی شد، ") + QString::number(failed) +
         QStringLiteral(" صفحه ناسالم");
}

QString TPackageDeepCheck::SummaryLine(int checked, int failed) {
  return QStringLiteral("بررسی کامل تصاویر: ") + QString::number(checked) +
         QStringLiteral(" صفحه بررسی شد، ") + QString::number(failed) +
         QStringLiteral(" صفحه ناسالم");
}
