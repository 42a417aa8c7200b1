// Batch processing of a book through the real image processor, once in one process and
// once in one process per processor, against the in-process time of the same pages.
//
//   batch_bench [pages] [width] [height] [rounds]      (defaults 16, 6000, 4000, 3)

#include "core/Keys.h"
#include "imaging/TImPro.h"
#include "import/BatchProcessor.h"
#include "import/PageWork.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace {

// CPU seconds of the ended and reaped child processes so far, and their system part
// (mostly the first touch of fresh memory).
struct TChildrenCpu {
  double total = 0;
  double system = 0;
};

TChildrenCpu ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const double user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
  const double system = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  return {user + system, system};
}

double OwnCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct TRunTimes {
  double wall = 0;
  double childrenCpu = 0;
  double childrenSystem = 0;
};

// A photographed page: a warm paper tone with grain and lines of dark strokes.
QImage MakePage(int width, int height, quint32 seed) {
  QImage image(width, height, QImage::Format_RGB888);
  QRandomGenerator random(seed);
  for (int y = 0; y < height; ++y) {
    uchar *row = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const int grain = int(random.bounded(24u)) - 12;
      row[3 * x] = uchar(std::clamp(228 + grain, 0, 255));
      row[3 * x + 1] = uchar(std::clamp(218 + grain, 0, 255));
      row[3 * x + 2] = uchar(std::clamp(190 + grain, 0, 255));
    }
  }
  QPainter painter(&image);
  for (int y = height / 12; y < height * 11 / 12; y += height / 60)
    for (int x = width / 12; x < width * 11 / 12;) {
      const int word = 40 + int(random.bounded(160u));
      painter.fillRect(x, y, word, height / 150, QColor(35, 35, 90));
      x += word + 30;
    }
  return image;
}

std::optional<TRunTimes> RunBatch(const TPageList &pages, const QString &tempFolder,
                                  int processes) {
  QDir(tempFolder).removeRecursively();
  TBatchProcessor batch;
  std::optional<TBatchOutcome> outcome;
  // Wait in an event loop, as the dialog does: a polling loop here would take
  // one of the processors away from the image processors being measured.
  QEventLoop loop;
  batch.setFinishedHandler([&](const TBatchOutcome &o) {
    outcome = o;
    loop.quit();
  });
  TBatchSettings settings;
  settings.appPath = QStringLiteral(QUILLON_BIN_DIR);
  settings.tempFolder = tempFolder;
  settings.ninAndCode = QStringLiteral("001234567812345");
  settings.processorCount = processes;
  const TChildrenCpu cpuBefore = ChildrenCpuSeconds();
  QElapsedTimer timer;
  timer.start();
  QString message;
  if (!batch.Start(pages, settings, &message)) {
    std::fprintf(stderr, "start failed: %s\n", qPrintable(message));
    return std::nullopt;
  }
  QTimer::singleShot(30 * 60 * 1000, &loop, &QEventLoop::quit);
  if (!outcome)
    loop.exec();
  const double seconds = timer.nsecsElapsed() / 1e9;
  if (!outcome || !outcome->ok) {
    std::fprintf(stderr, "batch failed: %s\n",
                 outcome ? qPrintable(BatchFailureText(*outcome, pages)) : "timed out");
    return std::nullopt;
  }
  const TChildrenCpu cpuAfter = ChildrenCpuSeconds();
  return TRunTimes{seconds, cpuAfter.total - cpuBefore.total, cpuAfter.system - cpuBefore.system};
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int pageCount = argc > 1 ? std::atoi(argv[1]) : 16;
  const int width = argc > 2 ? std::atoi(argv[2]) : 6000;
  const int height = argc > 3 ? std::atoi(argv[3]) : 4000;
  const int rounds = std::max(argc > 4 ? std::atoi(argv[4]) : 3, 1);
  const int processors = BatchProcessCount(QThread::idealThreadCount());

  QTemporaryDir root;
  // QUILLON_BENCH_KEEP=1 leaves the pages and exchange files for a closer look.
  if (qEnvironmentVariableIsSet("QUILLON_BENCH_KEEP")) {
    root.setAutoRemove(false);
    std::printf("files kept in %s\n", qPrintable(root.path()));
  }
  const QString source = root.filePath(QStringLiteral("pages"));
  QDir().mkpath(source);
  TPageList pages(static_cast<size_t>(pageCount));
  std::printf("writing %d pages of %d x %d ...\n", pageCount, width, height);
  for (int i = 0; i < pageCount; ++i) {
    const QString name = QStringLiteral("IMG_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'));
    // A few distinct pages are enough; the engine does the same work on each.
    static QImage variants[4];
    QImage &page = variants[i % 4];
    if (page.isNull())
      page = MakePage(width, height, quint32(i % 4 + 1));
    page.save(QDir(source).filePath(name), "JPEG", 90);
    TBookInfo &record = pages[static_cast<size_t>(i)];
    record.save_path.setText(source);
    record.file_name.setText(name);
    record.book_number.setText(QStringLiteral("0012"));
    record.book_type.setText(QStringLiteral("N"));
    record.page_number.setText(QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')));
    record.import_date.setText(QStringLiteral("14030925"));
    record.status = 1;
  }

  // Each round measures the three ways one after the other, so that a slow
  // moment of a shared machine falls on all of them alike; the medians count.
  const TImPro engine = BatchImageEngine(0);
  const QString inProcess = root.filePath(QStringLiteral("in-process"));
  QDir().mkpath(inProcess);
  const QString tempFolder = root.filePath(QStringLiteral("12345/0012N_temp"));
  std::vector<double> engineWalls, engineCpus, oneWalls, oneCpus, manyWalls, manyCpus;
  for (int round = 1; round <= rounds; ++round) {
    // The per-page engine time, in this process, one page after the other.
    double engineSeconds = 0;
    const double engineCpuBefore = OwnCpuSeconds();
    for (const TBookInfo &record : pages) {
      TBookInfo copy = record;
      QElapsedTimer timer;
      timer.start();
      ApplyPageWork(engine, copy, QDir(source).filePath(record.file_name.text()),
                    QDir(inProcess).filePath(record.file_name.text()), "bench", TKeys::Defaults());
      engineSeconds += timer.nsecsElapsed() / 1e9;
    }
    const double engineCpu = OwnCpuSeconds() - engineCpuBefore;
    const std::optional<TRunTimes> one = RunBatch(pages, tempFolder, 1);
    const std::optional<TRunTimes> many = RunBatch(pages, tempFolder, processors);
    if (!one || !many)
      return 1;
    std::printf("round %d: engine %.2f s, one process %.2f s (system %.2f s), "
                "%d processes %.2f s (system %.2f s)\n",
                round, engineSeconds, one->wall, one->childrenSystem, processors, many->wall,
                many->childrenSystem);
    engineWalls.push_back(engineSeconds);
    engineCpus.push_back(engineCpu);
    oneWalls.push_back(one->wall);
    oneCpus.push_back(one->childrenCpu);
    manyWalls.push_back(many->wall);
    manyCpus.push_back(many->childrenCpu);
  }
  const double engineSeconds = Median(engineWalls);
  const double oneWall = Median(oneWalls);
  const double manyWall = Median(manyWalls);

  // On a machine shared with other work the wall times move with its load; the CPU
  // times tell whether the processes themselves cost more than the engine alone.
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("pages: %d of %d x %d, processors: %d, rounds: %d (medians), load average %.2f\n",
              pageCount, width, height, processors, rounds, load[0]);
  std::printf("engine in process, sum of pages: %.2f s wall, %.2f s CPU (%.2f s per page)\n",
              engineSeconds, Median(engineCpus), engineSeconds / pageCount);
  std::printf("one process:   %6.2f s wall, %6.2f s CPU, %.2f pages/s\n", oneWall, Median(oneCpus),
              pageCount / oneWall);
  std::printf("%d processes: %6.2f s wall, %6.2f s CPU, %.2f pages/s\n", processors, manyWall,
              Median(manyCpus), pageCount / manyWall);
  std::printf("speed-up: %.2f x (target at least 1.8 x on 2 processors)\n", oneWall / manyWall);
  std::printf("%d processes against engine sum / %d: %.3f (target at most 1.15)\n", processors,
              processors, manyWall / (engineSeconds / processors));
  return 0;
}
