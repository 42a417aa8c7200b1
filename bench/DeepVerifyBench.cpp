// Deep verification of a folder of generated packages of full-size pages,
// against Info-ZIP's `unzip -t -P` testing the same packages in the same run.
#include "BenchSupport.h"
#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "core/Keys.h"
#include "core/RC4.h"
#include "packages/BookInfoDocument.h"
#include "packages/PackagePassword.h"
#include "packages/TPackageDeepCheck.h"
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

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {
constexpr int kPackages = 4;
constexpr int kPages = 24;
constexpr int kRuns = 5;
constexpr int kWidth = 5200;
constexpr int kHeight = 3400;
const QString kCode = QStringLiteral("00123");
const QString kNin = QStringLiteral("0012345679");
const QString kImportDate = QStringLiteral("14050917");

// Text-like strokes on a noisy paper background, encoded at quality 40 as an
// archived page is; the identification text is put in front of it per page.
QByteArray BasePage(int seed) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QRandomGenerator rng(seed);
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int ink = ((x / 9 + y / 31 + seed) % 13 == 0 && (y / 40) % 3 != 0) ? 130 : 0;
      const int v = 232 - ink - static_cast<int>(rng.bounded(36));
      line[x] = qRgb(v, v - 6, v - 14);
    }
  }
  return JpegBytes(image, 40);
}

// An EXIF APP1 segment holding only XPSubject, inserted after SOI.
QByteArray Stamped(const QByteArray &jpeg, const QByteArray &hiddenText) {
  TRC4 rc4;
  rc4.SetKey(TKeys::Defaults().HiddenTextKey);
  const QByteArray hex = rc4.Encrypt(hiddenText);
  QByteArray text;
  for (const char c : hex)
    text.append(c).append('\0');
  text.append(2, '\0');
  QByteArray tiff("II*\0\x08\0\0\0", 8);
  auto u16 = [&tiff](int v) { tiff.append(char(v & 255)).append(char(v >> 8)); };
  auto u32 = [&](quint32 v) {
    u16(int(v & 0xFFFF));
    u16(int(v >> 16));
  };
  u16(1);      // one entry
  u16(0x9C9F); // XPSubject
  u16(1);      // BYTE
  u32(quint32(text.size()));
  u32(8 + 2 + 12 + 4);
  u32(0); // no next directory
  tiff += text;
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray segment("\xFF\xE1", 2);
  const int length = int(payload.size()) + 2;
  segment.append(char(length >> 8)).append(char(length & 255));
  return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

long StatusKb(const char *field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
  return -1;
}

// Forgets the peak resident size so far, so that the next peak is the run's own.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double ChildrenCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3 +
         (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
}

void ResetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly))
    clear.write("5");
}
} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTextStream out(stdout);
  QTemporaryDir dir;
  const QString packages = dir.filePath(QStringLiteral("packages"));
  QDir().mkpath(packages);

  std::vector<QByteArray> bases;
  for (int seed = 0; seed < 6; ++seed)
    bases.push_back(BasePage(seed));

  TdmNotary dm{TKeys::Defaults()};
  if (!dm.OpenDatabase(dir.filePath(QStringLiteral("notary_db.ldat")))) {
    out << "catalogue: " << dm.lastError() << '\n';
    return 1;
  }
  dm.CreateNotary(kCode, kNin, QStringLiteral("bench"), dir.filePath("archive"), kPackages,
                  QStringLiteral("bench"));
  TRC4 packageKey;
  packageKey.SetKey(TKeys::Defaults().PackageKey);
  QStringList zips;
  qint64 bytes = 0;
  for (int p = 0; p < kPackages; ++p) {
    const QString book = QStringLiteral("%1").arg(45 + p, 4, 10, QLatin1Char('0'));
    const QString folder = dir.filePath(QStringLiteral("archive/00123/") + book + "N");
    QDir().mkpath(folder);
    dm.CreateBook({kCode, book, "N", ""}, kImportDate, kPages, 0, kPages - 1, false, {});
    TZipArchive zip;
    const QString zipFile = packages + QLatin1Char('/') + kCode + book + QStringLiteral("N.zip");
    zip.Open(zipFile, TZipArchive::Mode::Create,
             PackagePassword(packageKey, TBookKey{kCode, book, "N", {}}));
    for (int i = 0; i < kPages; ++i) {
      const QString number = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
      const QByteArray page =
          Stamped(bases[size_t(p * kPages + i) % bases.size()],
                  (kNin + kCode + book + "N" + number + kImportDate).toLatin1());
      bytes += page.size();
      zip.AddData(kCode + book + "N" + number + ".jpg", page);
      TBookInfo bi;
      bi.book_number.setText(book);
      bi.book_type.setText("N");
      bi.page_number.setText(number);
      bi.import_date.setText(kImportDate);
      bi.width = kWidth;
      bi.height = kHeight;
      bi.status = 1;
      dm.CreatePage(kCode, bi);
    }
    WriteBookInfoDocument(dm, folder, {kCode, book, "N", ""});
    zip.AddFile(kCode + book + QStringLiteral("N.bookinfo"),
                folder + QLatin1Char('/') + kCode + book + QStringLiteral("N.bookinfo"));
    zip.Close();
    zips << zipFile;
  }
  dm.CloseDatabase();
  bases.clear();

  const TPackageDeepCheck deep{TKeys::Defaults()};
  TPackageVerifier verifier(kCode, TKeys::Defaults());
  verifier.SetDeepCheck(&deep);
  std::vector<double> ours, oursCpu, unzip, unzipCpu;
  long peakKb = 0;
  const long startKb = StatusKb("VmRSS:");
  for (int run = 0; run < kRuns; ++run) {
    ResetPeak();
    const double cpuStart = ProcessCpuMs();
    ours.push_back(Time([&] {
      const TVerifyResult r = verifier.VerifyFolder(packages);
      if (r.failedCount() != 0 || r.pagesChecked() != kPackages * kPages)
        out << "deep verification failed\n";
    }));
    oursCpu.push_back(ProcessCpuMs() - cpuStart);
    peakKb = std::max(peakKb, StatusKb("VmHWM:"));
    const double childrenStart = ChildrenCpuMs();
    unzip.push_back(Time([&] {
      for (const QString &zipFile : zips) {
        const QString stem = QFileInfo(zipFile).completeBaseName();
        QProcess p;
        p.start(QStringLiteral("unzip"),
                {"-qq", "-t", "-P", QString::fromLatin1(PackagePasswordOfStem(packageKey, stem)),
                 zipFile});
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
          out << "unzip -t failed\n";
      }
    }));
    unzipCpu.push_back(ChildrenCpuMs() - childrenStart);
  }
  out << QStringLiteral("%1 packages of %2 pages %3x%4, %5 MB of JPEG; %6 threads; %7 runs, "
                        "medians:\n")
             .arg(kPackages)
             .arg(kPages)
             .arg(kWidth)
             .arg(kHeight)
             .arg(double(bytes) / 1e6, 0, 'f', 1)
             .arg(deep.threads())
             .arg(kRuns);
  out << QStringLiteral("verify --deep %1 ms   unzip -t -P %2 ms   ratio %3 (target <= 0.8)\n")
             .arg(Median(ours), 0, 'f', 1)
             .arg(Median(unzip), 0, 'f', 1)
             .arg(Median(ours) / Median(unzip), 0, 'f', 2);
  // How well the threads are kept busy: 1 when every one works all the time.
  out << QStringLiteral(
             "processor time: verify --deep %1 ms (use of its threads %2), unzip %3 ms\n")
             .arg(Median(oursCpu), 0, 'f', 1)
             .arg(Median(oursCpu) / Median(ours) / deep.threads(), 0, 'f', 2)
             .arg(Median(unzipCpu), 0, 'f', 1);
  out << QStringLiteral("resident memory: %1 MB before, peak %2 MB during the deep runs\n")
             .arg(double(startKb) / 1024, 0, 'f', 1)
             .arg(double(peakKb) / 1024, 0, 'f', 1);
  return 0;
}
