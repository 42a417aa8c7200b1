// Deep verification of folders of generated packages of full-size pages, against
// Info-ZIP's `unzip -t -P` testing the same packages in the same run, in two shapes:
// one package of many pages (the pages of one package read side by side) and several
// packages of fewer pages (each package's end a moment when threads may idle).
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
struct TShape {
  const char *name;
  int packages;
  int pages;
};
constexpr TShape kShapes[] = {{"one package", 1, 96}, {"several packages", 4, 24}};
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
// The packages of a shape in folder, their books recorded in dm from book number
// firstBook on; returns their files and adds their JPEG bytes to bytes.
QStringList WritePackages(TdmNotary &dm, const QString &archive, const QString &folder,
                          const TShape &shape, int firstBook, const std::vector<QByteArray> &bases,
                          qint64 &bytes) {
  TRC4 packageKey;
  packageKey.SetKey(TKeys::Defaults().PackageKey);
  QDir().mkpath(folder);
  QStringList zips;
  for (int p = 0; p < shape.packages; ++p) {
    const QString book = QStringLiteral("%1").arg(firstBook + p, 4, 10, QLatin1Char('0'));
    const QString bookFolder = archive + QStringLiteral("/00123/") + book + "N";
    QDir().mkpath(bookFolder);
    dm.CreateBook({kCode, book, "N", ""}, kImportDate, shape.pages, 0, shape.pages - 1, false, {});
    TZipArchive zip;
    const QString zipFile = folder + QLatin1Char('/') + kCode + book + QStringLiteral("N.zip");
    zip.Open(zipFile, TZipArchive::Mode::Create,
             PackagePassword(packageKey, TBookKey{kCode, book, "N", {}}));
    for (int i = 0; i < shape.pages; ++i) {
      const QString number = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
      const QByteArray page =
          Stamped(bases[size_t(p * shape.pages + i) % bases.size()],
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
    WriteBookInfoDocument(dm, bookFolder, {kCode, book, "N", ""});
    zip.AddFile(kCode + book + QStringLiteral("N.bookinfo"),
                bookFolder + QLatin1Char('/') + kCode + book + QStringLiteral("N.bookinfo"));
    zip.Close();
    zips << zipFile;
  }
  return zips;
}

// Runs deep verification of the folder and unzip -t of its packages kRuns times each,
// alternating, and prints the medians.
void Measure(QTextStream &out, const TShape &shape, const QString &folder, const QStringList &zips,
             qint64 bytes) {
  TRC4 packageKey;
  packageKey.SetKey(TKeys::Defaults().PackageKey);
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
      const TVerifyResult r = verifier.VerifyFolder(folder);
      if (r.failedCount() != 0 || r.pagesChecked() != shape.packages * shape.pages)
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
  out << QStringLiteral("%1: %2 x %3 pages %4x%5, %6 MB of JPEG; %7 threads; %8 runs, medians:\n")
             .arg(QLatin1String(shape.name))
             .arg(shape.packages)
             .arg(shape.pages)
             .arg(kWidth)
             .arg(kHeight)
             .arg(double(bytes) / 1e6, 0, 'f', 1)
             .arg(deep.threads())
             .arg(kRuns);
  out << QStringLiteral("  verify --deep %1 ms   unzip -t -P %2 ms   ratio %3 (target <= 0.8)\n")
             .arg(Median(ours), 0, 'f', 1)
             .arg(Median(unzip), 0, 'f', 1)
             .arg(Median(ours) / Median(unzip), 0, 'f', 2);
  // How well the threads are kept busy: 1 when every one works all the time.
  out << QStringLiteral(
             "  processor time: verify --deep %1 ms (use of its threads %2), unzip %3 ms\n")
             .arg(Median(oursCpu), 0, 'f', 1)
             .arg(Median(oursCpu) / Median(ours) / deep.threads(), 0, 'f', 2)
             .arg(Median(unzipCpu), 0, 'f', 1);
  // On a machine that other work keeps busy the wall times say little; the work done
  // does: the ratio the run would have with its threads busy all the time.
  out << QStringLiteral("  ratio of the work, every thread busy: %1\n")
             .arg(Median(oursCpu) / deep.threads() / Median(unzipCpu), 0, 'f', 2);
  out << QStringLiteral("  resident memory: %1 MB before, peak %2 MB during the deep runs\n")
             .arg(double(startKb) / 1024, 0, 'f', 1)
             .arg(double(peakKb) / 1024, 0, 'f', 1);
  out.flush();
}
} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTextStream out(stdout);
  QTemporaryDir dir;

  std::vector<QByteArray> bases;
  for (int seed = 0; seed < 6; ++seed)
    bases.push_back(BasePage(seed));

  TdmNotary dm{TKeys::Defaults()};
  if (!dm.OpenDatabase(dir.filePath(QStringLiteral("notary_db.ldat")))) {
    out << "catalogue: " << dm.lastError() << '\n';
    return 1;
  }
  dm.CreateNotary(kCode, kNin, QStringLiteral("bench"), dir.filePath("archive"), 100,
                  QStringLiteral("bench"));
  struct TFolder {
    QString path;
    QStringList zips;
    qint64 bytes = 0;
  };
  std::vector<TFolder> folders;
  int firstBook = 45;
  for (const TShape &shape : kShapes) {
    TFolder folder;
    folder.path = dir.filePath(QStringLiteral("packages-%1").arg(folders.size()));
    folder.zips = WritePackages(dm, dir.filePath("archive"), folder.path, shape, firstBook, bases,
                                folder.bytes);
    firstBook += shape.packages;
    folders.push_back(folder);
  }
  dm.CloseDatabase();
  bases.clear();

  for (size_t i = 0; i < folders.size(); ++i)
    Measure(out, kShapes[i], folders[i].path, folders[i].zips, folders[i].bytes);
  return 0;
}
