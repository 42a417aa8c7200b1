// Audits a generated book of full-size archived pages (each file read once, on
// every processor it may use) beside `openssl dgst -sha256` over the same files,
// run on as many processors at once (each a share of the files), and the same
// hashing on one thread for reference. Files are hashed from the page cache in
// every run: the first reading of the book warms it for all three.
#include "BenchSupport.h"
#include "catalogue/TFixity.h"
#include "catalogue/TFixityAudit.h"
#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "core/BookKey.h"
#include "core/FileDigest.h"
#include "core/Keys.h"
#include "core/OsUtils.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int kPages = 200;
constexpr int kDistinctPages = 4;
constexpr int kRounds = 3;

// A landscape page of text-like strokes on a noisy background, wider than the
// smallest accepted page, encoded as the archive keeps it (quality 40).
QByteArray PageJpeg(int seed) {
  QImage image(5200, 3600, QImage::Format_RGB32);
  QRandomGenerator rng(static_cast<quint32>(seed));
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int ink = ((x / 7 + y / 23 + seed) % 11 == 0) ? 120 : 0;
      const int v = 235 - ink - static_cast<int>(rng.bounded(60));
      line[x] = qRgb(v, v - 5 - static_cast<int>(rng.bounded(20)), v - 12);
    }
  }
  return JpegBytes(image, 40);
}

} // namespace

int main(int argc, char *argv[]) {
  // Encoding the pages needs the image plugins of a GUI application; nothing is shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  const QString code = QStringLiteral("00123");
  const QString archive = dir.filePath(QStringLiteral("archive"));
  const QString folder = TBookKey{code, "0045", "N", ""}.FolderPath(archive);
  QDir().mkpath(folder);

  TdmNotary dm{TKeys::Defaults()};
  if (!dm.OpenDatabase(dir.filePath(QStringLiteral("notary_db.ldat")))) {
    std::fprintf(stderr, "catalogue: %s\n", qPrintable(dm.lastError()));
    return 1;
  }
  dm.CreateNotary(code, "0012345679", QStringLiteral("p"), archive, 1, QStringLiteral("n"));
  dm.CreateBook({code, "0045", "N", ""}, "14030101", kPages, 0, kPages - 1, false, {});

  std::vector<QByteArray> distinct;
  for (int i = 0; i < kDistinctPages; ++i)
    distinct.push_back(PageJpeg(i));
  QStringList names;
  QStringList paths;
  qint64 bytes = 0;
  for (int i = 0; i < kPages; ++i) {
    const QString row = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    TBookInfo bi;
    bi.book_number.setText("0045");
    bi.book_type.setText("N");
    bi.page_number.setText(row);
    bi.status = 1;
    dm.CreatePage(code, bi);
    names << TBookKey{code, "0045", "N", {}}.PageFileName(row, "");
    paths << QDir(folder).filePath(names.last());
    // Every file differs: the page number follows the image's end marker.
    QByteArray content = distinct[static_cast<size_t>(i % kDistinctPages)];
    content += row.toLatin1();
    QFile file(paths.last());
    file.open(QIODevice::WriteOnly);
    file.write(content);
    bytes += content.size();
  }
  names << TBookKey{code, "0045", "N", ""}.DocumentFileName();
  paths << QDir(folder).filePath(names.last());
  {
    QFile document(paths.last());
    document.open(QIODevice::WriteOnly);
    document.write("document\r\n");
  }
  dm.InTransaction([&] { TFixity(dm).StoreBook({code, "0045", "N", ""}, folder, names); });

  const int processors = OsUtils::AllowedProcessorCount();
  std::vector<double> audit, one, openssl;
  int findings = -1;
  for (int round = 0; round < kRounds; ++round) {
    audit.push_back(Time([&] {
      findings = TFixityAudit(dm).Run({code, {}, false}).FindingCount();
    }));
    one.push_back(Time([&] { DigestFiles(paths, {}, {}, 1); }));
    openssl.push_back(Time([&] {
      std::vector<std::unique_ptr<QProcess>> runs;
      for (int k = 0; k < processors; ++k) {
        QStringList share{QStringLiteral("dgst"), QStringLiteral("-sha256")};
        for (qsizetype i = k; i < paths.size(); i += processors)
          share << paths[i];
        auto &p = runs.emplace_back(std::make_unique<QProcess>());
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(QStringLiteral("openssl"), share);
      }
      for (auto &p : runs)
        p->waitForFinished(-1);
    }));
  }
  const double a = Median(audit), o = Median(one), s = Median(openssl);
  std::printf("pages: %d files, %.1f MB, %d processors; findings %d\n", kPages,
              static_cast<double>(bytes) / 1e6, processors, findings);
  std::printf("audit (all processors):  %8.1f ms  %7.1f MB/s\n", a, bytes / a / 1e3);
  std::printf("digest (one thread):     %8.1f ms  %7.1f MB/s\n", o, bytes / o / 1e3);
  std::printf("openssl dgst, %2d at once: %8.1f ms  %7.1f MB/s\n", processors, s, bytes / s / 1e3);
  std::printf("audit / openssl: %.2f (target <= 1.0)\n", a / s);
  return findings == 0 ? 0 : 1;
}
