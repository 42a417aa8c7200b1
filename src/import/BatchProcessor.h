#pragma once

#include "import/BookHelper.h"
#include "import/ExchangeFile.h"
#include "import/ProcessEndWatch.h"
#include "import/ProcessedPageCount.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// `TWorkBuket`: the first and last index of the pages one process handles;
// endIndex = startIndex - 1 is an empty range.
struct TWorkBuket {
  int32_t startIndex = 0;
  int32_t endIndex = -1;
  int32_t count() const { return endIndex - startIndex + 1; }
  bool operator==(const TWorkBuket &) const = default;
};

// One range when there are no more pages than processors, else one per processor of
// near-equal size, the last taking the remainder.
std::vector<TWorkBuket> SplitPageList(int32_t pageCount, int32_t processorCount);

// Processes to start on this machine: one per processor, at most 99 so that the
// two-digit range numbers of the exchange files stay unique.
int32_t BatchProcessCount(int32_t reportedProcessors);

// The image processor beside the executable in appPath, else the one of the
// installed tree that holds appPath; the path beside it when neither exists.
QString ImageProcessorPath(const QString &appPath);

// The command line as one text, for showing; quotes inside a folder name cannot be told
// from those around it, so processes are started from `ImageProcessorArguments`.
QString ImageProcessorCommandLine(const QString &appPath, int rangeNumber,
                                  const QString &tempFolder, const QString &ninAndCode,
                                  int textPosition);
// The program and its arguments; a run token, when given, is the fifth argument.
QStringList ImageProcessorArguments(const QString &appPath, int rangeNumber,
                                    const QString &tempFolder, const QString &ninAndCode,
                                    int textPosition, const QString &runToken = QString());

struct TBatchSettings {
  QString appPath;    // folder of the image processor, `APP_PATH`
  QString tempFolder; // the book's temporary folder, where processed pages and exchange files lie
  QString ninAndCode; // `NOTARY_NIN` followed by `NOTARY_CODE`
  int textPosition = 0;
  int processorCount = 0; // 0: as many as the machine reports
};

struct TFailedPage {
  int32_t pageIndex = -1;
  QString fileName;
  QString reason;
};

// A range whose process ended without delivering a usable result.
struct TLostRange {
  int rangeNumber = 0;
  TWorkBuket range;
  QString reason;
};

struct TBatchOutcome {
  bool ok = false;
  TPageList pages; // when ok, the processed records in page order
  std::vector<TFailedPage> failedPages;
  std::vector<TLostRange> lostRanges;
};

// The operator's view of a failed batch: one line per lost range and per failed page.
QString BatchFailureText(const TBatchOutcome &outcome, const TPageList &pages);

// Removes the exchange files of every batch in folder: "kk.bin" and "kk-<run>.bin" with
// their results and failure lists. The processed pages beside them stay.
void RemoveExchangeFiles(const QString &folder);

// Runs the image processor over the page list, one process per range, and collects
// the results. Lives on the GUI thread; it never writes the page list itself, the
// finished handler gets the records.
class TBatchProcessor {
public:
  enum class State { Ready, Running, StartFailed, Finished, Cancelled };
  using ProgressHandler = std::function<void(int done, int total)>;
  using FinishedHandler = std::function<void(const TBatchOutcome &outcome)>;

  // The completion check runs at least this often, also when no process end was noticed.
  static constexpr int CheckIntervalMs = 5000;
  // How often the processed pages are counted for the progress line.
  static constexpr int ProgressIntervalMs = 200;
  // How often ended processes are looked for where the system cannot tell at once.
  static constexpr int ReapIntervalMs = 200;

  TBatchProcessor();
  ~TBatchProcessor();
  TBatchProcessor(const TBatchProcessor &) = delete;
  TBatchProcessor &operator=(const TBatchProcessor &) = delete;

  // Called with the processed pages whenever their count changes, and on every completion
  // check; done reaches total before the finished handler is called.
  void setProgressHandler(ProgressHandler handler) { m_onProgress = std::move(handler); }
  // Called once when every range has delivered or been lost; it may destroy this object.
  void setFinishedHandler(FinishedHandler handler) { m_onFinished = std::move(handler); }

  // Writes the ".bin" files and starts the processes. On false, errorMessage is for the
  // operator; processes already started keep running until `Cancel`.
  bool Start(const TPageList &pages, const TBatchSettings &settings, QString *errorMessage);
  // Stops the processes and the checks; no result is delivered afterwards.
  void Cancel();
  // The completion check; the timers call it, tests and callers may too.
  void CheckNow();

  // The disk steps to use instead of the system's (a test's stand-in).
  void UseDurableSteps(const OsUtils::TDurableSteps &steps) { m_steps = &steps; }

  State state() const { return m_state; }
  // The token naming this run's exchange files (see `RangeFileName`).
  const QString &runToken() const { return m_runToken; }
  const std::vector<TWorkBuket> &ranges() const { return m_ranges; }
  std::vector<OsUtils::ProcessId> runningProcesses() const;

private:
  struct TRangeRun {
    TWorkBuket range;
    OsUtils::ProcessId pid = 0;
    bool ended = false;
    OsUtils::TProcessEnd end;
    bool settled = false;
    std::unique_ptr<TProcessEndWatch> endWatch;
  };

  bool ReapEnded();
  void ReportProgress(bool always);
  void SettleRange(int rangeNumber, TRangeRun &run, TBatchOutcome &outcome);
  void StopProcesses(int graceMs, bool terminateFirst);
  void Finish();

  State m_state = State::Ready;
  TPageList m_pages;
  TBatchSettings m_settings;
  QString m_runToken;
  std::vector<TWorkBuket> m_ranges;
  std::vector<TRangeRun> m_runs;
  TBatchOutcome m_outcome;
  std::vector<TPageList> m_delivered; // per range
  bool m_checking = false;
  TProcessedPageCount m_processed;
  int m_reportedDone = -1;
  QTimer m_checkTimer;
  QTimer m_progressTimer;
  QTimer m_reapTimer;
  QTimer m_endNoticed; // a process ended: reap and check from the event loop
  ProgressHandler m_onProgress;
  FinishedHandler m_onFinished;
  OsUtils::TDurableSteps m_systemSteps;
  const OsUtils::TDurableSteps *m_steps = &m_systemSteps;
};
