#include "packages/TPackageDeepCheck.h"

#include "core/BookKey.h"
#include "core/MemoryGate.h"
#include "core/OsUtils.h"
#include "core/QuillonError.h"
#include "imaging/CodecError.h"
#include "imaging/JpegInspection.h"
#include "imaging/PageBudget.h"
#include "packages/BookInfoReader.h"
#include "packages/PackageContents.h"
#include "packages/PackageReading.h"
#include "packages/PageIdentity.h"
#include "packages/TZipArchive.h"
#include "packages/ZipEntryData.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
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
               const TKeys &keys, TPageMemory &memory, QVector<TDeepFailure> &failures,
               TDeepPage &seen) {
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
  seen.width = image.width;
  seen.height = image.height;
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

// The checks of an entry read to its end, or that could not be read (error says why).
void CheckEntry(const TTask &task, const QByteArray &data, const QString &error,
                const QVector<TRowExpectation> &rows, const TKeys &keys, TPageMemory &memory,
                QVector<TDeepFailure> &failures, TDeepPage &seen) {
  seen.file = task.name;
  seen.bytes = data.size();
  if (!error.isEmpty()) {
    failures.append({dcDamagedEntry, task.name, DamagedEntryText(error)});
    return;
  }
  try {
    if (task.kind == TEntryKind::Stray)
      failures.append({dcImageWithoutRow, task.name, QStringLiteral("ردیفی در سند ندارد")});
    else if (task.kind == TEntryKind::Page)
      CheckPage(data, task, rows[task.row], keys, memory, failures, seen);
  } catch (const std::exception &e) {
    failures.append({task.kind == TEntryKind::Page ? dcUndecodablePage : dcDamagedEntry, task.name,
                     QString::fromLocal8Bit(e.what())});
  }
}

// The next tasks of a worker, [first, last): a few at once, so that their decryption runs
// side by side, and fewer as the end nears, so that no thread holds several while the
// others idle. Empty when none are left.
std::pair<size_t, size_t> TakeTasks(std::atomic<size_t> &next, size_t count, int workers) {
  size_t first = next.load();
  size_t take = 0;
  do {
    if (first >= count)
      return {count, count};
    take = std::clamp<size_t>((count - first) / (2 * size_t(workers)), 1,
                              size_t(kMaxEntriesDecryptedAtOnce));
  } while (!next.compare_exchange_weak(first, first + take));
  return {first, first + take};
}

TBookInfoDocument ReadDocument(const TZipArchive &zip, const QString &stem, const TKeys &keys,
                               QString &name) {
  const int index = zip.FindFirst(stem + QStringLiteral("*.bookinfo"));
  if (index < 0)
    throw QuillonError(QStringLiteral("فایل مشخصات دفتر در آن نیست"));
  name = zip.EntryNames().value(index);
  return ReadBookInfoDocument(zip.ReadEntry(index, kMaxDocumentSize), keys);
}

// The page rows of the document, each with the file and the identification text it asks for.
struct TExpectedRows {
  QVector<TRowExpectation> rows;
  QHash<QString, int> rowOfFile; // lower-case file name: entry names ignore letter case
};

TExpectedRows ExpectedRows(const TBookInfoDocument &document) {
  TBookKey book{document.office.code, {}, {}, {}};
  if (!document.books.isEmpty()) {
    const TBookInfoBook &first = document.books.first();
    book = {document.office.code, first.book_number, first.book_type, first.book_duplicated};
  }
  TExpectedRows expected;
  for (const TBookInfoPage &page : document.pages) {
    const TIdentificationText identity{
        document.office.nin, book.code,        book.number, book.type,
        book.duplicate,      page.page_number, {}};
    TRowExpectation row{identity, book.PageFileName(page.page_number, page.row_duplicated), page};
    expected.rowOfFile.insert(row.file.toLower(), int(expected.rows.size()));
    expected.rows.append(row);
  }
  return expected;
}

// One task per entry, in the package's order: a page image with its row, an image no
// row names, or another entry that is only read.
std::vector<TTask> PlanTasks(const QStringList &names, const QHash<QString, int> &rowOfFile) {
  std::vector<TTask> tasks;
  for (int i = 0; i < names.size(); ++i) {
    TTask task{i, names[i], TEntryKind::Other, -1};
    if (IsPageImage(names[i])) {
      task.row = rowOfFile.value(names[i].toLower(), -1);
      task.kind = task.row < 0 ? TEntryKind::Stray : TEntryKind::Page;
    }
    tasks.push_back(task);
  }
  return tasks;
}

// What the reading threads of one package share, and the caller's thread watches.
struct TParallelRead {
  TParallelRead(const std::vector<TTask> &tasks_, const QVector<TRowExpectation> &rows_,
                const TKeys &keys_, size_t pageMemoryBudget, int workerCount_)
      : tasks(tasks_), rows(rows_), keys(keys_), outcomes(tasks_.size()),
        seen(tasks_.size()), memory{TMemoryGate(pageMemoryBudget), pageMemoryBudget},
        workerCount(workerCount_) {}

  const std::vector<TTask> &tasks;
  const QVector<TRowExpectation> &rows;
  const TKeys &keys;
  std::vector<QVector<TDeepFailure>> outcomes; // one per task
  std::vector<TDeepPage> seen;                 // one per task
  TPageMemory memory;
  const int workerCount;
  std::atomic<size_t> next{0};
  std::atomic<int> pagesDone{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable wake;
  int finished = 0; // threads that took their last task
};

// A reading thread: takes tasks until none are left or the run is stopped. Each thread
// reads through a handle of its own: libzip's are not shared.
void ReadTasks(TParallelRead &run, const QString &zipFile, const QByteArray &password) {
  const std::vector<TTask> &tasks = run.tasks;
  TZipArchive own;
  const bool open = own.Open(zipFile, TZipArchive::Mode::Read, password);
  const auto done = [&](size_t t) {
    if (tasks[t].kind != TEntryKind::Other) {
      ++run.pagesDone;
      run.wake.notify_one();
    }
  };
  for (auto [first, last] = TakeTasks(run.next, tasks.size(), run.workerCount);
       first < last && !run.stop;
       std::tie(first, last) = TakeTasks(run.next, tasks.size(), run.workerCount)) {
    size_t t = first;
    try {
      if (!open)
        throw QuillonError(QStringLiteral("فایل باز نمی شود"));
      std::vector<int> indexes;
      for (size_t i = first; i < last; ++i)
        indexes.push_back(tasks[i].index);
      own.ReadEntries(indexes, kMaxEntrySize,
                      [&](int, const QByteArray &data, const QString &error) {
                        CheckEntry(tasks[t], data, error, run.rows, run.keys, run.memory,
                                   run.outcomes[t], run.seen[t]);
                        done(t++);
                      });
    } catch (const std::exception &e) {
      const auto *quillon = dynamic_cast<const QuillonError *>(&e);
      for (; t < last; ++t) {
        run.outcomes[t].append({dcDamagedEntry, tasks[t].name,
                                quillon ? quillon->message() : QString::fromLocal8Bit(e.what())});
        done(t);
      }
    }
  }
  const std::lock_guard<std::mutex> lock(run.mutex);
  ++run.finished;
  run.wake.notify_one();
}

// Reports the pages done and asks for a cancel until every thread has finished.
// Progress and the cancel question stay on the caller's thread, where a window may
// repaint between pages.
void WatchUntilFinished(TParallelRead &run, int totalPages, const TDeepProgress &progress) {
  int reported = -1;
  for (;;) {
    bool allFinished = false;
    {
      std::unique_lock<std::mutex> lock(run.mutex);
      run.wake.wait_for(lock, std::chrono::milliseconds(100), [&] {
        return run.finished == run.workerCount || run.pagesDone != reported;
      });
      allFinished = run.finished == run.workerCount;
    }
    const int done = run.pagesDone;
    if (done != reported && progress.page)
      progress.page(done, totalPages);
    reported = done;
    if (!run.stop && progress.cancelled && progress.cancelled())
      run.stop = true;
    if (allFinished)
      break;
  }
}

// The failures in the order of the entries, then the rows without their image.
void GatherVerdict(const TParallelRead &run, int totalPages, TDeepCheckResult &result) {
  QSet<int> rowsWithImage;
  for (const TTask &task : run.tasks)
    if (task.kind == TEntryKind::Page)
      rowsWithImage.insert(task.row);
  for (const QVector<TDeepFailure> &outcome : run.outcomes)
    result.failures += outcome;
  for (size_t t = 0; t < run.tasks.size(); ++t)
    if (run.tasks[t].kind == TEntryKind::Page && !run.seen[t].file.isEmpty())
      result.pages.append(run.seen[t]);
  for (int r = 0; r < run.rows.size(); ++r)
    if (!rowsWithImage.contains(r))
      result.failures.append(
          {dcMissingImage, run.rows[r].file, QStringLiteral("تصویر این ردیف در فایل نیست")});
  QSet<QString> failedFiles;
  for (const TDeepFailure &failure : result.failures)
    failedFiles.insert(failure.file.toLower());
  result.pagesChecked = totalPages;
  result.pagesFailed = int(failedFiles.size());
}
} // namespace

TPackageDeepCheck::TPackageDeepCheck(const TKeys &keys, int threads)
    : m_keys(keys), m_threads(threads > 0 ? threads : OsUtils::AllowedProcessorCount()),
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
  // What a package of a book cannot hold is not read at all.
  if (const std::optional<TEntryFault> fault = FirstDirectoryFault(zip)) {
    result.failures.append({fault->code, ShownEntryName(fault->entry), fault->fault});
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
  const TExpectedRows expected = ExpectedRows(document);
  const std::vector<TTask> tasks = PlanTasks(zip.EntryNames(), expected.rowOfFile);
  zip.Discard();
  const int totalPages = int(std::count_if(
      tasks.begin(), tasks.end(), [](const TTask &t) { return t.kind != TEntryKind::Other; }));

  const int workerCount = std::max(1, std::min<int>(m_threads, int(tasks.size())));
  TParallelRead run(tasks, expected.rows, m_keys, m_pageMemoryBudget, workerCount);
  std::vector<std::thread> workers;
  for (int w = 0; w < workerCount; ++w)
    workers.emplace_back([&] { ReadTasks(run, zipFile, password); });
  WatchUntilFinished(run, totalPages, progress);
  for (std::thread &worker : workers)
    worker.join();
  if (run.stop) {
    result.cancelled = true;
    return result;
  }
  GatherVerdict(run, totalPages, result);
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
