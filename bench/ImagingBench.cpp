// Times ProcessImage with every switch on over generated camera pages, one
// page after another in one process as the image processor runs them, against
// Debian's djpeg and cjpeg on the same pages, and reports the peak memory of
// the processing process.
//
//   quillon-imaging-bench [--pages N] [--keep]
//
// N landscape 6000 x 4000 pages and N portrait 4000 x 6000 twins (default 4);
// then, in a process of their own, a 100-megapixel PNG and a 24-megapixel TIFF
// stored as one deflated strip, whose time per megapixel is set beside the JPEG's.

#include "core/Keys.h"
#include "imaging/BorderCrop.h"
#include "imaging/ByteBuffer.h"
#include "imaging/GreyLattice.h"
#include "imaging/ImageDecoders.h"
#include "imaging/ImageFile.h"
#include "imaging/JpegWriter.h"
#include "imaging/PageFingerprint.h"
#include "imaging/PageWriter.h"
#include "imaging/TImPro.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "imaging/Exiv2Compat.h"
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

namespace {
uint32_t Next(uint32_t &state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// One page photograph: paper lit unevenly, rows of handwriting-like strokes,
// the desk around the book, and sensor noise. A portrait twin is the same page
// turned a quarter counter-clockwise, as a camera held upright takes it.
TRgbImage MakePage(int seed, bool portrait) {
  const int W = 6000, H = 4000;
  TRgbImage image(portrait ? H : W, portrait ? W : H);
  uint32_t state = 0x9E3779B9u * uint32_t(seed + 1);
  const int deskLeft = 180 + seed * 17 % 120, deskRight = 140 + seed * 29 % 100;
  const int deskTop = 120 + seed * 13 % 90, deskBottom = 160 + seed * 7 % 80;
  // Stroke layout per text row: where words start and stop.
  std::vector<uint8_t> ink(size_t(W) * 64);
  for (int row = 0; row < 64; ++row) {
    int x = 0;
    while (x < W) {
      const int word = 40 + int(Next(state) % 220);
      for (int i = x; i < std::min(W, x + word); ++i)
        ink[size_t(row) * W + i] = Next(state) % 3 != 0;
      x += word + 20 + int(Next(state) % 60);
    }
  }
  for (int y = 0; y < H; ++y) {
    const int textRow = (y - deskTop) / 55;
    const int inRow = (y - deskTop) % 55;
    for (int x = 0; x < W; ++x) {
      int r, g, b;
      const bool desk = x < deskLeft || x >= W - deskRight || y < deskTop || y >= H - deskBottom;
      const int noise = int(Next(state) % 13) - 6;
      if (desk) {
        r = 92 + noise;
        g = 64 + noise;
        b = 45 + noise;
      } else {
        const int light = 215 - 35 * x / W - 25 * y / H;
        const bool stroke = inRow > 30 && inRow < 42 && x > deskLeft + 250 &&
                            x < W - deskRight - 250 && ink[size_t(textRow % 64) * W + x];
        const int v = stroke ? 55 : light;
        r = v + noise;
        g = v - 4 + noise;
        b = v - 14 + noise;
      }
      const int px = portrait ? y : x;
      const int py = portrait ? W - 1 - x : y;
      uint8_t *p = image.pixel(px, py);
      p[0] = uint8_t(std::clamp(r, 0, 255));
      p[1] = uint8_t(std::clamp(g, 0, 255));
      p[2] = uint8_t(std::clamp(b, 0, 255));
    }
  }
  return image;
}

void WritePage(const QString &fileName, const TRgbImage &image, int seed) {
  TByteBuffer out;
  TJpegSettings settings;
  settings.quality = 92;
  settings.optimizeHuffman = false;
  const size_t size = EncodeJpeg(image.view(), settings, out);
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(reinterpret_cast<const char *>(out.data()), qint64(size)) != qint64(size))
    qFatal("cannot write %s", qPrintable(fileName));
  file.close();
  TExivImagePtr exif = Exiv2::ImageFactory::open(fileName.toStdString());
  exif->readMetadata();
  exif->exifData()["Exif.Image.Make"] = seed % 2 ? "Canon" : "NIKON CORPORATION";
  exif->exifData()["Exif.Image.Model"] = seed % 2 ? "Canon EOS 80D" : "NIKON D750";
  exif->exifData()["Exif.Photo.DateTimeOriginal"] = "2025:10:12 09:30:00";
  exif->writeMetadata();
}

// The camera page repeated over a larger sheet, row by row.
void PageRow(const TRgbImage &page, int y, int width, uint8_t *out) {
  const uint8_t *in = page.row(y % page.height);
  for (int x = 0; x < width; ++x)
    std::memcpy(out + 3 * size_t(x), in + 3 * size_t(x % page.width), 3);
}

void WriteLargePng(const QString &fileName, const TRgbImage &page, int width, int height) {
  FILE *file = std::fopen(QFile::encodeName(fileName).constData(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!file || !png || !info || setjmp(png_jmpbuf(png)))
    qFatal("cannot write %s", qPrintable(fileName));
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    PageRow(page, y, width, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

void WriteOneStripTiff(const QString &fileName, const TRgbImage &page) {
  TIFF *tif = TIFFOpen(QFile::encodeName(fileName).constData(), "w");
  if (!tif)
    qFatal("cannot write %s", qPrintable(fileName));
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(page.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(page.height));
  for (int y = 0; y < page.height; ++y)
    TIFFWriteScanline(tif, const_cast<uint8_t *>(page.row(y)), uint32_t(y), 0);
  TIFFClose(tif);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Decodes the page as the engine does (turned when portrait), gathering the
// fingerprint's grey reduction or not; the processor time it took.
double DecodeSeconds(const TByteBuffer &file, size_t size, TByteBuffer &page, TByteBuffer &band,
                     TGreyLattice *lattice) {
  TPageWriter writer(page, band, true);
  if (lattice)
    writer.GatherGrey(*lattice);
  const double start = ThreadSeconds();
  DecodeImage(file.data(), size, writer);
  return ThreadSeconds() - start;
}

// What the fingerprint and the thumbnail add to a page: the grey reduction
// gathered while the page is decoded (the median difference of decoding with
// and without it, taken in turns), the fingerprint made of it, the thumbnail
// from the crop's reduction (made anyway), the thumbnail encoded and both written.
double LooksSeconds(const QString &file, const QString &outDir) {
  TByteBuffer bytes, pageBuffer, band;
  const size_t size = ReadWholeFile(file, bytes);
  std::vector<double> with, without;
  TGreyLattice lattice;
  for (int run = 0; run < 7; ++run) {
    without.push_back(DecodeSeconds(bytes, size, pageBuffer, band, nullptr));
    with.push_back(DecodeSeconds(bytes, size, pageBuffer, band, &lattice));
  }
  const double gathering = std::max(0.0, Median(with) - Median(without));
  TPageWriter writer(pageBuffer, band, true);
  DecodeImage(bytes.data(), size, writer);
  const TRgbImage reduced = ReduceTenfold(writer.page());
  const TCropRect content = DetectContent(reduced.view());
  const double start = ThreadSeconds();
  const QByteArray fingerprint = MakePageFingerprint(lattice.Finish());
  const TRgbImage thumbnail = MakePageThumbnail(reduced.view(), content, 160);
  TByteBuffer jpeg;
  TJpegSettings settings;
  settings.quality = 80;
  const size_t jpegSize = EncodeJpeg(thumbnail.view(), settings, jpeg);
  QFile print(QDir(outDir).filePath(QStringLiteral("looks.fingerprint")));
  QFile small(QDir(outDir).filePath(QStringLiteral("looks.thumb")));
  if (!print.open(QIODevice::WriteOnly) || !small.open(QIODevice::WriteOnly))
    qFatal("cannot write the looks");
  print.write(fingerprint);
  small.write(reinterpret_cast<const char *>(jpeg.data()), qint64(jpegSize));
  print.close();
  small.close();
  return gathering + ThreadSeconds() - start;
}

// The child: the pages named on its input, one after another in one process;
// prints one line per page and, at the end of its input, the peak resident memory.
int ProcessPages(const QString &outDir) {
  TImPro engine;
  engine.CheckColorDepth = engine.CheckLightness = engine.CheclBluriness = true;
  engine.AutoCrop = engine.AutoRotate = engine.DoResize = true;
  engine.MakeFingerprint = true;
  char line[4096];
  QStringList files;
  while (std::fgets(line, sizeof line, stdin)) {
    const QString file = QString::fromLocal8Bit(line).trimmed();
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = ThreadSeconds();
    const TProcessResult r =
        engine.ProcessImage(file, QDir(outDir).filePath(QFileInfo(file).fileName()),
                            "0012345678001230045N00114040921", TKeys::Defaults());
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = ThreadSeconds() - cpuStart;
    std::printf("page %s %.4f %dx%d crop=%d size=%lld blur=%.1f cpu=%.4f\n",
                qPrintable(QFileInfo(file).fileName()), seconds, r.WID, r.HEI, int(r.cropDone),
                static_cast<long long>(r.save_zise), r.avgBluriness, cpu);
    std::fflush(stdout);
    files << file;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak %ld\n", usage.ru_maxrss);
  // Timed apart only after the peak is taken: it loads each page a second time.
  for (const QString &file : files)
    std::printf("looks %.5f\n", LooksSeconds(file, outDir));
  return 0;
}

QByteArray ReadLine(QProcess &process) {
  while (!process.canReadLine())
    if (!process.waitForReadyRead(-1))
      qFatal("the processing process stopped");
  return process.readLine().trimmed();
}

double RunTimed(const QString &program, const QStringList &args) {
  QElapsedTimer timer;
  timer.start();
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(-1) || process.exitCode() != 0)
    qFatal("%s failed", qPrintable(program));
  return timer.nsecsElapsed() / 1e9;
}
} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.value(0) == QLatin1String("--process"))
    return ProcessPages(args.value(1));

  int pairs = 4;
  bool keep = false;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--pages") && i + 1 < args.size())
      pairs = std::max(1, args[++i].toInt());
    else if (args[i] == QLatin1String("--keep"))
      keep = true;
  }
  const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
  const QString cjpeg = QStandardPaths::findExecutable(QStringLiteral("cjpeg"));
  if (djpeg.isEmpty() || cjpeg.isEmpty()) {
    std::fprintf(stderr, "djpeg and cjpeg are needed (Debian package libjpeg-turbo-progs)\n");
    return 2;
  }

  // Everything on one core: the engine and the tools each use one.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  sched_setaffinity(0, sizeof one, &one);

  QTemporaryDir dir;
  dir.setAutoRemove(!keep);
  QDir(dir.path()).mkdir(QStringLiteral("out"));
  QStringList pages;
  std::printf("generating %d landscape and %d portrait pages in %s\n", pairs, pairs,
              qPrintable(dir.path()));
  std::fflush(stdout);
  for (int i = 0; i < pairs; ++i)
    for (const bool portrait : {false, true}) {
      const QString name =
          dir.filePath(QStringLiteral("page%1%2.jpg").arg(i).arg(portrait ? "p" : "l"));
      WritePage(name, MakePage(i, portrait), i);
      pages << name;
    }

  // Engine and tools take turns page by page, so that both meet the same load
  // of the machine.
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--process"), dir.filePath(QStringLiteral("out"))});
  if (!child.waitForStarted())
    qFatal("the processing process did not start");
  std::vector<double> engineTimes, engineCpuTimes, toolTimes, looksShares;
  const QString ppm = dir.filePath(QStringLiteral("page.ppm"));
  const QString toolOut = dir.filePath(QStringLiteral("tool.jpg"));
  for (const QString &page : pages) {
    child.write(page.toLocal8Bit() + '\n');
    const QByteArray line = ReadLine(child);
    engineTimes.push_back(line.split(' ').value(2).toDouble());
    engineCpuTimes.push_back(line.mid(line.indexOf("cpu=") + 4).toDouble());
    toolTimes.push_back(
        RunTimed(djpeg, {QStringLiteral("-outfile"), ppm, page}) +
        RunTimed(cjpeg, {QStringLiteral("-quality"), QStringLiteral("40"),
                         QStringLiteral("-optimize"), QStringLiteral("-outfile"), toolOut, ppm}));
    std::printf("  %s  tools %.4f\n", line.constData(), toolTimes.back());
    std::fflush(stdout);
  }
  child.closeWriteChannel();
  const QByteArray peak = ReadLine(child);
  // Both in processor time, so that the load of the machine weighs on neither.
  for (const double engineCpu : engineCpuTimes) {
    const double looks = ReadLine(child).mid(6).toDouble();
    looksShares.push_back(engineCpu > 0 ? looks / engineCpu : 0);
  }
  child.waitForFinished(-1);
  const long peakKiB = peak.startsWith("peak ") ? peak.mid(5).toLong() : 0;

  // The other formats in a process of their own, so that the peak above stays
  // the one of camera pages.
  std::printf("generating a 100-megapixel PNG and a one-strip TIFF\n");
  std::fflush(stdout);
  const TRgbImage sheet = MakePage(pairs, false);
  const QString png = dir.filePath(QStringLiteral("large.png"));
  const QString tiff = dir.filePath(QStringLiteral("one-strip.tif"));
  constexpr int kPngWidth = 12000, kPngHeight = 8400;
  WriteLargePng(png, sheet, kPngWidth, kPngHeight);
  WriteOneStripTiff(tiff, sheet);
  QProcess other;
  other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  other.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--process"), dir.filePath(QStringLiteral("out"))});
  if (!other.waitForStarted())
    qFatal("the processing process did not start");
  std::vector<double> otherTimes;
  for (const QString &page : {png, tiff}) {
    other.write(page.toLocal8Bit() + '\n');
    const QByteArray line = ReadLine(other);
    otherTimes.push_back(line.split(' ').value(2).toDouble());
    std::printf("  %s\n", line.constData());
    std::fflush(stdout);
  }
  other.closeWriteChannel();
  const QByteArray otherPeak = ReadLine(other);
  other.waitForFinished(-1);

  const double engine = Median(engineTimes);
  const double tools = Median(toolTimes);
  std::printf("pages: %lld (%d landscape 6000x4000, %d portrait 4000x6000)\n",
              static_cast<long long>(pages.size()), pairs, pairs);
  std::printf("ProcessImage, all switches, median per page: %.3f s\n", engine);
  std::printf("djpeg + cjpeg -quality 40 -optimize, median per page: %.3f s\n", tools);
  std::printf("ratio: %.2f (target at most 0.75, aim 0.55)\n", tools > 0 ? engine / tools : 0);
  std::printf("fingerprint and thumbnail, median share of a page's time: %.2f %% (target at "
              "most 3 %%)\n",
              100 * Median(looksShares));
  std::printf("peak memory of the processing process: %.1f MiB (target at most 200)\n",
              peakKiB / 1024.0);
  const double jpegMp = 24.0, pngMp = kPngWidth * double(kPngHeight) / 1e6;
  const double tiffMp = sheet.width * double(sheet.height) / 1e6;
  std::printf("time per megapixel: JPEG %.4f s, PNG (%.1f MP) %.4f s, one-strip TIFF %.4f s\n",
              engine / jpegMp, pngMp, otherTimes[0] / pngMp, otherTimes[1] / tiffMp);
  std::printf("peak memory of the PNG and TIFF process: %.1f MiB\n",
              (otherPeak.startsWith("peak ") ? otherPeak.mid(5).toLong() : 0) / 1024.0);
  return 0;
}
