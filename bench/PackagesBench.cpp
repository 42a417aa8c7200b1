// Builds the package of one generated book and verifies it, beside Info-ZIP
// packing the same files with `zip -1 -j -P`, 7-Zip with
// `7z a -tzip -mx=1 -mem=ZipCrypto`, and reads every entry of the package back as
// `unzip -t -P` tests it. The number of
// pages is the first argument (140 when none); run it under `taskset -c 0,1` to
// see the figures of a two-processor machine.
#include "BenchSupport.h"
#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "core/Keys.h"
#include "core/RC4.h"
#include "packages/BookInfoDocument.h"
#include "packages/PackagePassword.h"
#include "packages/TPackageBuilder.h"
#include "packages/TPackageVerifier.h"
#include "packages/TZipArchive.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int kRuns = 5;

// A page of text-like strokes on a noisy background, near the size of an
// archived page at quality 40.
QImage Page(int seed) {
  QImage image(2600, 1800, QImage::Format_RGB32);
  // Seeding by page number makes page i come out the same on every launch, so timings of separate
  // launches compare like with like.
  QRandomGenerator rng(seed);
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Cells are 7 pixels wide and 23 high, and one in eleven along a row is inked. Each band of
      // 23 rows moves the strokes 7 pixels left, and the seed moves them from page to page.
      const int ink = ((x / 7 + y / 23 + seed) % 11 == 0) ? 120 : 0;
      // Paper falls in 196 to 235 and ink in 76 to 115, so v - 12 is at least 64 and no channel
      // leaves 0 to 255.
      const int v = 235 - ink - static_cast<int>(rng.bounded(40));
      line[x] = qRgb(v, v - 5, v - 12);
    }
  }
  return image;
}

// Blocks until the program ends, as -1 sets no time limit, so a Time call around it covers the
// whole process, start-up included.
int Run(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(-1);
  return p.exitCode();
}
} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTextStream out(stdout);
  const int kPages = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 140;
  QTemporaryDir dir;
  const QString code = QStringLiteral("00123");
  const QString folder = dir.filePath(QStringLiteral("archive/00123/0045N"));
  QDir().mkpath(folder);

  TdmNotary dm{TKeys::Defaults()};
  if (!dm.OpenDatabase(dir.filePath(QStringLiteral("notary_db.ldat")))) {
    out << "catalogue: " << dm.lastError() << '\n';
    return 1;
  }
  dm.CreateNotary(code, QStringLiteral("0012345679"), QStringLiteral("bench"),
                  dir.filePath("archive"), 1, QStringLiteral("bench"));
  dm.CreateBook({code, "0045", "N", ""}, "14050101", kPages, 0, kPages - 1, false, {});
  qint64 bytes = 0;
  for (int i = 0; i < kPages; ++i) {
    const QString number = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    const QString file = folder + QStringLiteral("/001230045N") + number + QStringLiteral(".jpg");
    Page(i).save(file, "JPG", 40);
    bytes += QFileInfo(file).size();
    TBookInfo bi;
    bi.book_number.setText("0045");
    bi.book_type.setText("N");
    bi.page_number.setText(number);
    bi.status = 1;
    dm.CreatePage(code, bi);
  }
  WriteBookInfoDocument(dm, folder, {code, "0045", "N", ""});
  dm.CloseDatabase();

  TRC4 rc4;
  rc4.SetKey(TKeys::Defaults().PackageKey);
  const QByteArray password = PackagePassword(rc4, TBookKey{code, "0045", "N", {}});
  const QStringList sources = TPackageBuilder::PackageSources(folder);
  const QString ours = dir.filePath(QStringLiteral("ours"));
  const QString infozip = dir.filePath(QStringLiteral("infozip"));
  QDir().mkpath(ours);
  QDir().mkpath(infozip);
  const QString ourZip = ours + QStringLiteral("/001230045N.zip");
  const QString theirZip = infozip + QStringLiteral("/001230045N.zip");
  const QString sevenZip = infozip + QStringLiteral("/7z.zip");

  std::vector<double> build, zip, seven, verify, unzip;
  for (int run = 0; run < kRuns; ++run) {
    QFile::remove(ourZip);
    QFile::remove(theirZip);
    QFile::remove(sevenZip);
    build.push_back(Time([&] { TPackageBuilder::BuildPackage(sources, ourZip, password); }));
    zip.push_back(Time([&] {
      Run(QStringLiteral("zip"),
          QStringList{"-q", "-1", "-j", "-P", QString::fromLatin1(password), theirZip} + sources);
    }));
    seven.push_back(Time([&] {
      Run(QStringLiteral("7z"),
          QStringList{"a", "-bd", "-bso0", "-tzip", "-mx=1", "-mem=ZipCrypto",
                      QStringLiteral("-p") + QString::fromLatin1(password), sevenZip} +
              sources);
    }));
    // The work of `unzip -t`: every entry decrypted, inflated and checked against its CRC.
    verify.push_back(Time([&] {
      TZipArchive zip;
      if (!zip.Open(ourZip, TZipArchive::Mode::Read, password)) {
        out << "package cannot be opened\n";
        return;
      }
      std::vector<int> indexes(size_t(zip.EntryNames().size()));
      for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = int(i);
      zip.ReadEntries(indexes, qint64(1) << 30, [&](int, const QByteArray &, const QString &error) {
        if (!error.isEmpty())
          out << "entry failed: " << error << '\n';
      });
      zip.Discard();
    }));
    unzip.push_back(Time([&] {
      if (Run(QStringLiteral("unzip"),
              {"-qq", "-t", "-P", QString::fromLatin1(password), ourZip}) != 0)
        out << "unzip -t failed\n";
    }));
  }
  out << QStringLiteral("book: %1 pages, %2 MB of JPEG; package %3 MB; %4 runs, medians:\n")
             .arg(kPages)
             .arg(bytes / 1e6, 0, 'f', 1)
             .arg(QFileInfo(ourZip).size() / 1e6, 0, 'f', 1)
             .arg(kRuns);
  out << QStringLiteral("build   %1 ms   zip -1 -j -P %2 ms   ratio %3 (target <= 0.6)\n")
             .arg(Median(build), 0, 'f', 1)
             .arg(Median(zip), 0, 'f', 1)
             .arg(Median(build) / Median(zip), 0, 'f', 2);
  out << QStringLiteral("build   %1 ms   7z a -tzip -mx=1 %2 ms   ratio %3 (target <= 1.0)\n")
             .arg(Median(build), 0, 'f', 1)
             .arg(Median(seven), 0, 'f', 1)
             .arg(Median(build) / Median(seven), 0, 'f', 2);
  out << QStringLiteral("test    %1 ms   unzip -t -P  %2 ms   ratio %3 (target <= 0.8)\n")
             .arg(Median(verify), 0, 'f', 1)
             .arg(Median(unzip), 0, 'f', 1)
             .arg(Median(verify) / Median(unzip), 0, 'f', 2);
  return 0;
}
