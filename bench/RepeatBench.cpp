// Generates a register book, photographs of distinct pages sharing one printed
// table plus re-shots of some of them (shifted, turned, exposed differently,
// encoded at another quality), runs each photograph through the engine for its
// fingerprint and prints how many re-shots are found and how many pairs of
// distinct pages are taken for repeats.
//
//   repeat_bench [--pages N] [--reshots R] [--seed S] [--layout L] [--width W] [--keep]
//
// Defaults: 44 distinct pages, 8 re-shots, seed 1, layout 1, 6000 x 4000 photographs.

#include "../tests/imaging/RegisterPages.h"

#include "core/Keys.h"
#include "imaging/ByteBuffer.h"
#include "imaging/JpegWriter.h"
#include "imaging/PageFingerprint.h"
#include "imaging/TImPro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {
struct TPhoto {
  int page = 0; // the distinct page it shows
  // Widens the framing and quality ranges of the shot; whether two photographs match is judged by
  // page alone.
  bool reshot = false;
  QByteArray fingerprint;
};

// Ends the program on a failed open or a short write, so a damaged photograph cannot pass for a
// missed re-shot.
void WriteJpeg(const QString &fileName, const TRgbImage &image, int quality) {
  TByteBuffer out;
  TJpegSettings settings;
  settings.quality = quality;
  settings.optimizeHuffman = false;
  const size_t size = EncodeJpeg(image.view(), settings, out);
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(reinterpret_cast<const char *>(out.data()), qint64(size)) != qint64(size))
    qFatal("cannot write %s", qPrintable(fileName));
}
} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  int pages = 44, reshots = 8, width = 6000;
  uint32_t seed = 1, layout = 1;
  bool keep = false;
  bool show = false; // print every fingerprint's grid
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    // The argument after this one, read ahead; it is 0 when absent or not a number, and the limits
    // below then apply, so a bare --pages gives 2. Options that take a value step over it with
    // ++i.
    const int value = i + 1 < args.size() ? args[i + 1].toInt() : 0;
    if (a == QLatin1String("--pages"))
      pages = std::max(2, value), ++i;
    else if (a == QLatin1String("--reshots"))
      reshots = std::max(0, value), ++i;
    else if (a == QLatin1String("--seed"))
      seed = uint32_t(value), ++i;
    else if (a == QLatin1String("--layout"))
      layout = uint32_t(value), ++i;
    else if (a == QLatin1String("--width"))
      width = std::max(600, value), ++i;
    else if (a == QLatin1String("--keep"))
      keep = true;
    else if (a == QLatin1String("--show"))
      show = true;
  }
  const int height = width * 2 / 3;
  QTemporaryDir dir;
  dir.setAutoRemove(!keep);

  // One generator drives the choice of re-shots and then every shot in turn, so an extra draw
  // anywhere changes all that follows it.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<int> order(static_cast<size_t>(pages));
  for (int i = 0; i < pages; ++i)
    order[size_t(i)] = i;
  // Cutting a shuffled copy short picks pages without duplicates, so a page has at most one
  // re-shot and again.size() is the number of matching pairs. Asking for 60 re-shots of 44 pages
  // gives 44.
  std::vector<int> again(order);
  std::shuffle(again.begin(), again.end(), rng);
  again.resize(size_t(std::min(reshots, pages)));
  // A re-shot follows its page, as when a blurred photograph is taken again.
  std::vector<TPhoto> photos;
  for (int i = 0; i < pages; ++i) {
    photos.push_back({i, false, {}});
    if (std::find(again.begin(), again.end(), i) != again.end())
      photos.push_back({i, true, {}});
  }

  TImPro engine;
  engine.AutoCrop = true;
  engine.MakeFingerprint = true;
  std::printf("book: layout %u, seed %u, %d distinct pages, %zu re-shots, %d x %d photographs\n",
              layout, seed, pages, again.size(), width, height);
  std::fflush(stdout);
  for (size_t i = 0; i < photos.size(); ++i) {
    TShot shot;
    // Every shot is framed a little differently; a re-shot may be off by more.
    const double spread = photos[i].reshot ? 1.0 : 0.4;
    // With u in -1 to 1, a re-shot shifts by up to 0.035, turns by up to 2.0 and has exposure 0.85
    // to 1.15; a first shot stays within 0.014, 0.8 and 0.94 to 1.06.
    shot.shiftX = 0.035 * spread * u(rng);
    shot.shiftY = 0.035 * spread * u(rng);
    shot.angle = 2.0 * spread * u(rng);
    shot.exposure = 1 + 0.15 * spread * u(rng);
    // Depends on the photograph's index, not its page, so a re-shot does not repeat the noise of
    // the first shot.
    shot.noiseSeed = uint32_t(i + 1) * 7919u + seed;
    // Re-shots get quality 70 to 95, first shots 85 to 95.
    const int quality = photos[i].reshot ? 70 + int(rng() % 26) : 85 + int(rng() % 11);
    const QString file = dir.filePath(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    // The page seed is the same for a page and its re-shot: seed 1 and page 7 give 1007 both
    // times. The layout is common to the whole book.
    WriteJpeg(
        file,
        RegisterPagePhoto(layout, seed * 1000 + uint32_t(photos[i].page), shot, width, height),
        quality);
    photos[i].fingerprint =
        engine.ProcessImage(file, QString(), QByteArray(), TKeys::Defaults()).Fingerprint;
    if (show) {
      std::printf("photo %zu, page %d%s\n", i, photos[i].page,
                  photos[i].reshot ? " (re-shot)" : "");
      for (int y = 0; y < kFingerprintRows; ++y) {
        // Grid values start at byte 2 and run row by row; the cast keeps values above 127 from
        // printing as negative where char is signed.
        for (int x = 0; x < kFingerprintColumns; ++x)
          std::printf("%3d", uint8_t(photos[i].fingerprint[2 + y * kFingerprintColumns + x]));
        std::printf("\n");
      }
    }
    // Each photograph is deleted once its fingerprint is held, so the disk carries one at a time
    // unless --keep is given.
    if (!keep)
      QFile::remove(file);
  }

  int found = 0, falseAlarms = 0;
  double worstRepeat = 0, closestDistinct = 1e9;
  std::vector<double> distinct;
  // Starting j at i + 1 takes each pair once. The default 52 photographs make 1326 pairs, 8 of
  // them re-shots and 1318 distinct.
  for (size_t i = 0; i < photos.size(); ++i)
    for (size_t j = i + 1; j < photos.size(); ++j) {
      const double d = FingerprintDistance(photos[i].fingerprint, photos[j].fingerprint);
      const bool same = photos[i].page == photos[j].page;
      // This verdict alone decides the counts; the distance d feeds the printed statistics.
      const bool flagged = LooksLikeSamePage(photos[i].fingerprint, photos[j].fingerprint);
      if (same) {
        found += flagged;
        worstRepeat = std::max(worstRepeat, d);
        std::printf("  re-shot of page %d: distance %.2f%s\n", photos[i].page, d,
                    flagged ? "" : "  MISSED");
      } else {
        falseAlarms += flagged;
        closestDistinct = std::min(closestDistinct, d);
        distinct.push_back(d);
        if (flagged)
          std::printf("  false alarm: pages %d and %d, distance %.2f\n", photos[i].page,
                      photos[j].page, d);
      }
    }
  std::sort(distinct.begin(), distinct.end());
  // Needs the sorted order. The position is rounded down: of 1318 distances, at(0.01) reads index
  // 13 and at(0.5) index 658. With no distances it gives 0.
  const auto at = [&](double q) {
    return distinct.empty() ? 0 : distinct[size_t(q * (distinct.size() - 1))];
  };
  std::printf("distinct pairs: %zu, distance min %.2f, 1%% %.2f, median %.2f\n", distinct.size(),
              closestDistinct, at(0.01), at(0.5));
  // A margin above 1 means every re-shot lies nearer than the closest distinct pair, so one
  // threshold can part them: 12 against 8 gives 1.50. It prints 0 when the worst re-shot distance
  // is 0, as when there are no re-shots.
  std::printf("re-shots: worst distance %.2f; threshold %.2f; margin (closest distinct / "
              "worst re-shot) %.2f\n",
              worstRepeat, SamePageThreshold(),
              worstRepeat > 0 ? closestDistinct / worstRepeat : 0);
  std::printf("detected %d of %zu re-shots, false alarms %d of %zu distinct pairs\n", found,
              again.size(), falseAlarms, distinct.size());
  // Succeeds only if every re-shot was found and no distinct pair was flagged, so a script can
  // rely on the exit code.
  return found == int(again.size()) && falseAlarms == 0 ? 0 : 1;
}
