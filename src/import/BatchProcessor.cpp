#include "import/BatchProcessor.h"

#include "core/DataFolder.h"
#include "core/FileHelper.h"
#include "core/KavoGlobal.h"
#include "core/OsUtils.h"
#include "core/QuillonError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

const QString kStartFailed = QStringLiteral("امکان اجرای پردازش تصویر وجود ندارد!");

// Suffix for a lost range's reason: exit code, signal number, or nothing when neither is known.
QString EndDescription(const OsUtils::TProcessEnd &end) {
  if (end.exited)
    return QStringLiteral(" (کد خروج %1)").arg(end.exitCode);
  if (end.signalled)
    return QStringLiteral(" (سیگنال %1)").arg(end.signal);
  return QString();
}

// Two runs of one process in the same millisecond still differ by the random part.
QString NewRunToken() {
  // Base 36 gives only digits and lower-case letters, so the token is fit for a file name and
  // matches the "*" patterns in RemoveExchangeFiles.
  return QString::number(quint64(OsUtils::CurrentProcessId()), 36) + QLatin1Char('x') +
         QString::number(QDateTime::currentMSecsSinceEpoch(), 36) + QLatin1Char('x') +
         QString::number(QRandomGenerator::system()->generate(), 36);
}

} // namespace

// "kk.bin" and "kk-<token>.bin" with their results and failure lists, of this run and
// of earlier ones; the processed pages beside them are JPEGs and stay.
void RemoveExchangeFiles(const QString &folder) {
  const QDir dir(folder);
  const QStringList names =
      dir.entryList({QStringLiteral("[0-9][0-9].bin"), QStringLiteral("[0-9][0-9].res"),
                     QStringLiteral("[0-9][0-9].err"), QStringLiteral("[0-9][0-9]-*.bin"),
                     QStringLiteral("[0-9][0-9]-*.res"), QStringLiteral("[0-9][0-9]-*.err")},
                    QDir::Files);
  for (const QString &name : names)
    QFile::remove(dir.filePath(name));
}

// Ranges are inclusive, in page order and without gaps. The last one takes whatever rounding
// leaves over, so it can be longer or shorter than the others.
std::vector<TWorkBuket> SplitPageList(int32_t pageCount, int32_t processorCount) {
  processorCount = std::max(processorCount, 1);
  // Few pages are not worth splitting: 4 pages on 8 processors give the single range 0 to 3. An
  // empty list gives {0, -1}.
  if (pageCount <= processorCount)
    return {TWorkBuket{0, pageCount - 1}};
  // pageCount / processorCount rounded half to even.
  int32_t quotient = pageCount / processorCount;
  const int32_t twiceRemainder = 2 * (pageCount % processorCount);
  // Comparing twice the remainder avoids fractions. 10 pages on 4 processors is 2.5 and stays 2,
  // giving 0-1, 2-3, 4-5 and 6-9; 14 on 4 is 3.5 and becomes 4, giving 0-3, 4-7, 8-11 and 12-13.
  if (twiceRemainder > processorCount || (twiceRemainder == processorCount && quotient % 2 == 1))
    ++quotient;
  std::vector<TWorkBuket> ranges;
  int32_t start = 0;
  for (int32_t i = 0; i < processorCount; ++i) {
    const bool last = i == processorCount - 1;
    // Rounding up can use up the pages early. With 12 pages on 8 processors the quotient becomes
    // 2, six ranges cover 0 to 11, and the last two are both {12, 11}, which is empty.
    const int32_t end = last ? pageCount - 1 : std::min(start + quotient - 1, pageCount - 1);
    ranges.push_back({start, end});
    start = end + 1;
  }
  return ranges;
}

// Range numbers are written with two digits in file names and arguments, and the clean-up patterns
// expect exactly two, hence at most 99. A count of zero or less becomes 1.
int32_t BatchProcessCount(int32_t reportedProcessors) {
  return std::clamp(reportedProcessors, 1, 99);
}

// A copy beside the application wins over the installed one. When neither exists the path beside
// the application is still returned, so the result is not proof that the program is there.
QString ImageProcessorPath(const QString &appPath) {
  const QString beside = QDir(appPath).filePath(QStringLiteral("Quillon_IP"));
  if (QFileInfo::exists(beside))
    return beside;
  const QString installed = InstalledFile(appPath, TInstallLayout::Configured().privateBinDir +
                                                       QStringLiteral("/Quillon_IP"));
  return !installed.isEmpty() && QFileInfo::exists(installed) ? installed : beside;
}

// The same arguments as one string, without a run token. The program path and folder are quoted
// because they may contain spaces.
QString ImageProcessorCommandLine(const QString &appPath, int rangeNumber,
                                  const QString &tempFolder, const QString &ninAndCode,
                                  int textPosition) {
  QString folder = QDir::cleanPath(tempFolder);
  const QChar quote = QLatin1Char('"');
  return quote + ImageProcessorPath(appPath) + quote + QLatin1Char(' ') +
         LeadingZeros(QString::number(rangeNumber), 2) + QLatin1Char(' ') + quote + folder + quote +
         QLatin1Char(' ') + ninAndCode + QLatin1Char(' ') + QString::number(textPosition);
}

// Each value is an element of its own, so nothing needs quoting here. The token comes last and is
// left out when empty, which leaves the positions of the others unchanged.
QStringList ImageProcessorArguments(const QString &appPath, int rangeNumber,
                                    const QString &tempFolder, const QString &ninAndCode,
                                    int textPosition, const QString &runToken) {
  QStringList args{ImageProcessorPath(appPath), LeadingZeros(QString::number(rangeNumber), 2),
                   QDir::cleanPath(tempFolder), ninAndCode, QString::number(textPosition)};
  if (!runToken.isEmpty())
    args << runToken;
  return args;
}

// One line for each lost range, then one for each failed page; an outcome without either gives an
// empty string.
QString BatchFailureText(const TBatchOutcome &outcome, const TPageList &pages) {
  QStringList lines;
  for (const TLostRange &lost : outcome.lostRanges) {
    QString line = QStringLiteral("بخش %1").arg(LeadingZeros(QString::number(lost.rangeNumber), 2));
    if (lost.range.count() > 0) {
      // An index outside the page list yields an empty name instead of a read past its end.
      const auto name = [&](int32_t index) {
        return index >= 0 && index < static_cast<int32_t>(pages.size())
                   ? pages[static_cast<size_t>(index)].file_name.text()
                   : QString();
      };
      // Indexes are shown counted from 1, so range 0 to 3 reads as images 1 to 4. Both names go
      // into one arg call, so a "%4" inside the first file name is not taken for a placeholder.
      line += QStringLiteral(" (تصاویر %1 تا %2: %3 تا %4)")
                  .arg(lost.range.startIndex + 1)
                  .arg(lost.range.endIndex + 1)
                  .arg(name(lost.range.startIndex), name(lost.range.endIndex));
    }
    lines << line + QStringLiteral(": ") + lost.reason;
  }
  for (const TFailedPage &failed : outcome.failedPages)
    lines << failed.fileName + QStringLiteral(": ") + failed.reason;
  return lines.join(QLatin1Char('\n'));
}

TBatchProcessor::TBatchProcessor() {
  m_checkTimer.setInterval(CheckIntervalMs);
  m_checkTimer.callOnTimeout([this] { CheckNow(); });
  m_progressTimer.setInterval(ProgressIntervalMs);
  m_progressTimer.callOnTimeout([this] { ReportProgress(false); });
  m_reapTimer.setInterval(ReapIntervalMs);
  const auto reapAndCheck = [this] {
    if (ReapEnded())
      CheckNow();
  };
  m_reapTimer.callOnTimeout(reapAndCheck);
  // A zero-length single shot moves the reaping out of the watch's callback into the event loop,
  // and several ends noticed close together are handled in one pass.
  m_endNoticed.setSingleShot(true);
  m_endNoticed.setInterval(0);
  m_endNoticed.callOnTimeout(reapAndCheck);
}

TBatchProcessor::~TBatchProcessor() {
  Cancel();
}

bool TBatchProcessor::Start(const TPageList &pages, const TBatchSettings &settings,
                            QString *errorMessage) {
  if (m_state == State::Running || m_state == State::StartFailed) {
    if (errorMessage)
      *errorMessage = kStartFailed;
    return false;
  }
  m_pages = pages;
  m_settings = settings;
  m_outcome = TBatchOutcome{};
  m_runs.clear();
  m_processed = TProcessedPageCount(settings.tempFolder, pages);
  m_reportedDone = -1;
  const int32_t reported =
      settings.processorCount > 0 ? settings.processorCount : OsUtils::AllowedProcessorCount();
  m_ranges = SplitPageList(static_cast<int32_t>(pages.size()), BatchProcessCount(reported));
  m_delivered.assign(m_ranges.size(), TPageList{});

  const auto fail = [&](const QString &detail) {
    m_state = State::StartFailed;
    if (errorMessage)
      *errorMessage = detail.isEmpty() ? kStartFailed : kStartFailed + QLatin1Char('\n') + detail;
    return false;
  };
  // The office's folder and the book's may be new: each lasts before it is filled.
  QString reason;
  if (!m_steps->MakeFolders(settings.tempFolder, &reason))
    return fail(QStringLiteral("فولدر موقت دفتر در فولدر بایگانی ساخته نشد؛ فولدر بایگانی فقط "
                               "خواندنی است، دیسک آن پر است یا فایلی هم نام آن وجود دارد:\n") +
                QChar(0x2066) + QDir::toNativeSeparators(settings.tempFolder) + QChar(0x2069));
  // Exchange files of earlier runs are of no use any more; this run's have names of
  // their own, so one an earlier run's process might still write is never taken.
  RemoveExchangeFiles(settings.tempFolder);
  m_runToken = NewRunToken();
  for (size_t i = 0; i < m_ranges.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    const TWorkBuket range = m_ranges[i];
    try {
      WriteExchangeFile(RangeFileName(settings.tempFolder, k, QStringLiteral(".bin"), m_runToken),
                        pages.data() + range.startIndex, static_cast<size_t>(range.count()));
    } catch (const QuillonError &error) {
      return fail(error.message());
    }
    TRangeRun run;
    run.range = range;
    if (!RunProcess(ImageProcessorArguments(settings.appPath, k, settings.tempFolder,
                                            settings.ninAndCode, settings.textPosition, m_runToken),
                    false, &run.pid))
      return fail(QString());
    run.endWatch = std::make_unique<TProcessEndWatch>(run.pid, [this] { m_endNoticed.start(); });
    m_runs.push_back(std::move(run));
  }
  m_state = State::Running;
  m_checkTimer.start();
  m_progressTimer.start();
  const bool allWatched = std::all_of(
      m_runs.begin(), m_runs.end(), [](const TRangeRun &run) { return run.endWatch->watching(); });
  if (!allWatched)
    m_reapTimer.start();
  CheckNow();
  return true;
}

// Has no effect when nothing was started or the batch has finished. The finish handler is not
// called, and the caller is blocked while the processes stop.
void TBatchProcessor::Cancel() {
  if (m_state != State::Running && m_state != State::StartFailed)
    return;
  m_checkTimer.stop();
  m_progressTimer.stop();
  m_reapTimer.stop();
  m_endNoticed.stop();
  // Set before the processes are stopped, so that a CheckNow this call was made from, through the
  // progress handler, sees the change and leaves the ranges alone.
  m_state = State::Cancelled;
  StopProcesses(1000, true);
  // The temporary folder becomes the book's archive folder: only pages may stay.
  RemoveExchangeFiles(m_settings.tempFolder);
}

std::vector<OsUtils::ProcessId> TBatchProcessor::runningProcesses() const {
  std::vector<OsUtils::ProcessId> pids;
  for (const TRangeRun &run : m_runs)
    if (!run.ended)
      pids.push_back(run.pid);
  return pids;
}

// True if at least one process was newly found ended. The ended flag keeps a process that has been
// collected from being signalled or waited for again.
bool TBatchProcessor::ReapEnded() {
  bool any = false;
  for (TRangeRun &run : m_runs) {
    if (run.ended)
      continue;
    if (OsUtils::CollectIfEnded(run.pid, run.end)) {
      run.ended = true;
      run.endWatch.reset();
      any = true;
    }
  }
  return any;
}

// The progress timer passes false and stays silent while the count is unchanged; CheckNow passes
// true and reports regardless.
void TBatchProcessor::ReportProgress(bool always) {
  if (m_state != State::Running)
    return;
  const int done = m_processed.Count();
  if (!always && done == m_reportedDone)
    return;
  m_reportedDone = done;
  if (m_onProgress)
    m_onProgress(done, m_processed.total());
}

// m_checking turns away a nested call, which can happen when the progress handler runs an event
// loop and a timer fires inside it.
void TBatchProcessor::CheckNow() {
  if (m_state != State::Running || m_checking)
    return;
  m_checking = true;
  // Reaping comes before the search for results: the other way round, a process could deliver and
  // end between the two steps and its range would be counted as lost.
  ReapEnded();
  ReportProgress(true);
  // The progress handler may have called Cancel.
  if (m_state != State::Running) {
    m_checking = false;
    return;
  }
  bool allSettled = true;
  for (size_t i = 0; i < m_runs.size(); ++i) {
    if (!m_runs[i].settled)
      SettleRange(static_cast<int>(i) + 1, m_runs[i], m_outcome);
    allSettled = allSettled && m_runs[i].settled;
  }
  // Cleared before Finish, because the finish handler may start a new batch whose first CheckNow
  // would otherwise be turned away.
  m_checking = false;
  if (allSettled)
    Finish();
}

// Leaves the range unsettled while its process runs without a result; otherwise settles it once,
// as lost or as delivered, perhaps with failed pages. A ".res" is accepted even if its process has
// not ended yet.
void TBatchProcessor::SettleRange(int rangeNumber, TRangeRun &run, TBatchOutcome &outcome) {
  const QString resName =
      RangeFileName(m_settings.tempFolder, rangeNumber, QStringLiteral(".res"), m_runToken);
  const QString errName =
      RangeFileName(m_settings.tempFolder, rangeNumber, QStringLiteral(".err"), m_runToken);
  const TWorkBuket range = run.range;
  // The process renames its ".res" into place before it ends, so after reaping an
  // ended process a missing ".res" will not come any more.
  if (!QFileInfo::exists(resName)) {
    if (!run.ended)
      return;
    QString reason =
        QStringLiteral("پردازش تصویر بدون ارائه نتیجه پایان یافت") + EndDescription(run.end);
    for (const TPageFailure &failure : ReadFailureList(errName))
      reason += QStringLiteral("؛ ") + failure.reason;
    outcome.lostRanges.push_back({rangeNumber, range, reason});
    run.settled = true;
    return;
  }
  // Set before reading, so that a damaged result is recorded as lost once and not read again at
  // the next check.
  run.settled = true;
  TPageList records;
  try {
    records = ReadExchangeFile(resName);
  } catch (const QuillonError &) {
    outcome.lostRanges.push_back(
        {rangeNumber, range, QStringLiteral("فایل نتیجه پردازش ناقص یا نامعتبر است")});
    return;
  }
  // The records must name the same files in the same order as the range. Comparing the counts
  // first keeps the index into m_pages inside the range.
  bool matches = static_cast<int32_t>(records.size()) == range.count();
  for (size_t i = 0; matches && i < records.size(); ++i)
    matches = records[i].file_name.bytes() ==
              m_pages[static_cast<size_t>(range.startIndex) + i].file_name.bytes();
  if (!matches) {
    outcome.lostRanges.push_back(
        {rangeNumber, range, QStringLiteral("فایل نتیجه پردازش با تصاویر این بخش مطابقت ندارد")});
    return;
  }
  for (const TPageFailure &failure : ReadFailureList(errName)) {
    // Positions count from the start of the range: position 1 in a range starting at 4 is page 5.
    // A position outside the range keeps index -1 and the name given in the list.
    TFailedPage failed{-1, failure.fileName, failure.reason};
    if (failure.position >= 0 && failure.position < range.count()) {
      failed.pageIndex = range.startIndex + failure.position;
      failed.fileName = m_pages[static_cast<size_t>(failed.pageIndex)].file_name.text();
    }
    outcome.failedPages.push_back(failed);
  }
  // Range numbers start at 1, slots at 0. A lost range leaves its slot empty.
  m_delivered[static_cast<size_t>(rangeNumber - 1)] = std::move(records);
}

// Optionally asks the processes to stop, polls every 10 ms until they have ended or the grace time
// is over, then forces and waits for the rest. On return no run is left unended.
void TBatchProcessor::StopProcesses(int graceMs, bool terminateFirst) {
  if (terminateFirst)
    for (const TRangeRun &run : m_runs)
      if (!run.ended)
        OsUtils::StopProcessGroup(run.pid, false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (!runningProcesses().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ReapEnded();
  }
  for (TRangeRun &run : m_runs) {
    if (run.ended)
      continue;
    OsUtils::StopProcessGroup(run.pid, true);
    OsUtils::WaitForEnd(run.pid, run.end);
    run.ended = true;
    run.endWatch.reset();
  }
}

void TBatchProcessor::Finish() {
  m_checkTimer.stop();
  m_progressTimer.stop();
  m_reapTimer.stop();
  m_endNoticed.stop();
  // Taken out of the member so that a batch started from the finish handler cannot overwrite the
  // outcome being delivered.
  TBatchOutcome outcome = std::move(m_outcome);
  m_outcome = TBatchOutcome{};
  // Pages are joined only when no range was lost and no page failed; otherwise the outcome carries
  // just the failures and ok is not set here.
  if (outcome.lostRanges.empty() && outcome.failedPages.empty()) {
    TPageList all;
    all.reserve(m_pages.size());
    for (const TPageList &records : m_delivered)
      all.insert(all.end(), records.begin(), records.end());
    // A record alone is not enough: its image must also exist in the folder, or the page is
    // reported as failed and no pages are handed over.
    const QDir folder(m_settings.tempFolder);
    for (size_t i = 0; i < all.size(); ++i)
      if (!QFileInfo::exists(folder.filePath(all[i].file_name.text())))
        outcome.failedPages.push_back({static_cast<int32_t>(i), all[i].file_name.text(),
                                       QStringLiteral("تصویر پردازش شده یافت نشد")});
    outcome.ok = outcome.failedPages.empty() && all.size() == m_pages.size();
    if (outcome.ok)
      outcome.pages = std::move(all);
  }
  m_delivered.clear();
  m_state = State::Finished;
  // Processes that delivered are only left to exit; give them a moment before forcing it.
  StopProcesses(2000, false);
  // Everything the ranges delivered has been read; the folder keeps only the pages.
  RemoveExchangeFiles(m_settings.tempFolder);
  if (m_onFinished) {
    // The copy stays valid if the handler replaces m_onFinished while it runs.
    const FinishedHandler handler = m_onFinished;
    handler(outcome);
  }
}
