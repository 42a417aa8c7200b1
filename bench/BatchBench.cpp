// Batch processing of a book through the real image processor, once in one process and
// once in one process per processor, against the in-process time of the same pages.
//
//   batch_bench [pages] [width] [height]      (defaults 16, 6000, 4000)

#include "imaging/TImPro.h"
#include "import/BatchProcessor.h"
#include "import/PageWork.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sys/resource.h>

namespace {

// CPU seconds of the ended and reaped child processes so far.
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double OwnCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

struct TRunTimes {
  double wall = 0;
  double childrenCpu = 0;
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
  const double cpuBefore = ChildrenCpuSeconds();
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
  return TRunTimes{seconds, ChildrenCpuSeconds() - cpuBefore};
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int pageCount = argc > 1 ? std::atoi(argv[1]) : 16;
  const int width = argc > 2 ? std::atoi(argv[2]) : 6000;
  const int height = argc > 3 ? std::atoi(argv[3]) : 4000;
  const int processors = BatchProcessCount(QThread::idealThreadCount());

  QTemporaryDir root;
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

  // The per-page engine time, in this process, one page after the other.
  const TImPro engine = BatchImageEngine(0);
  const QString inProcess = root.filePath(QStringLiteral("in-process"));
  QDir().mkpath(inProcess);
  double engineSeconds = 0;
  const double engineCpuBefore = OwnCpuSeconds();
  for (const TBookInfo &record : pages) {
    TBookInfo copy = record;
    QElapsedTimer timer;
    timer.start();
    ApplyPageWork(engine, copy, QDir(source).filePath(record.file_name.text()),
                  QDir(inProcess).filePath(record.file_name.text()), "bench");
    engineSeconds += timer.nsecsElapsed() / 1e9;
  }

  const double engineCpu = OwnCpuSeconds() - engineCpuBefore;

  const QString tempFolder = root.filePath(QStringLiteral("12345/0012N_temp"));
  const std::optional<TRunTimes> one = RunBatch(pages, tempFolder, 1);
  const std::optional<TRunTimes> many = RunBatch(pages, tempFolder, processors);
  if (!one || !many)
    return 1;

  // On a machine shared with other work the wall times move with its load; the CPU
  // times tell whether the processes themselves cost more than the engine alone.
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("pages: %d of %d x %d, processors: %d, load average %.2f\n", pageCount, width, height,
              processors, load[0]);
  std::printf("engine in process, sum of pages: %.2f s wall, %.2f s CPU (%.2f s per page)\n",
              engineSeconds, engineCpu, engineSeconds / pageCount);
  std::printf("one process:   %6.2f s wall, %6.2f s CPU, %.2f pages/s\n", one->wall,
              one->childrenCpu, pageCount / one->wall);
  std::printf("%d processes: %6.2f s wall, %6.2f s CPU, %.2f pages/s\n", processors, many->wall,
              many->childrenCpu, pageCount / many->wall);
  std::printf("speed-up: %.2f x (target at least 1.8 x on 2 processors)\n", one->wall / many->wall);
  std::printf("%d processes against engine sum / %d: %.3f (target at most 1.15)\n", processors,
              processors, many->wall / (engineSeconds / processors));
  return 0;
}
