// fuzz_seeds FOLDER: writes a few small, valid inputs for every fuzz target
// into FOLDER/<target>/. The committed seed corpus under tests/fuzz/corpus/
// was made with it; findings are added there by hand.
#include "PackageFixtures.h"
#include "TestImages.h"

#include "import/ExchangeFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {
// main sets this before the first seeder runs, and the seeders and helpers build their paths from
// it. Until then a default QDir means the current directory.
QDir g_root;

// The folder is made on each call. mkpath also succeeds when it already exists, so the seeds can
// be written in any order.
void Seed(const char *target, const QString &name, const QByteArray &bytes) {
  g_root.mkpath(QLatin1String(target));
  WriteFile(g_root.filePath(QLatin1String(target) + QLatin1Char('/') + name), bytes);
}

// AddExif edits a file in place, so the bytes take a detour through a temporary file in the root,
// which is removed once it has been read back. The name needs to be unique only while the call
// runs.
QByteArray WithExif(const QString &name, const QByteArray &bytes, uint16_t orientation) {
  const QString path = g_root.filePath(QStringLiteral(".work-") + name);
  WriteFile(path, bytes);
  AddExif(path, {"Camera Maker", "Model 7", "2024:03:05 10:20:30", orientation, false});
  const QByteArray withExif = ReadFile(path);
  QFile::remove(path);
  return withExif;
}

void PageSeeds() {
  const TRgbImage portrait = PageImage(24, 40, 7);
  const TRgbImage landscape = PageImage(40, 24, 11);
  // The encoders fill this with the pixels a decoder should return. Nothing here reads it, so the
  // calls can share one variable.
  TRgbImage expected;
  // Orientation 6 asks for a quarter turn clockwise, so this 24 by 40 picture is shown as 40 by
  // 24. The other two seeds with camera data use 1, which means shown as stored.
  Seed("FuzzPage", "page.jpg", WithExif("a.jpg", JpegBytes(portrait, 60), 6));
  Seed("FuzzPage", "landscape.jpg", JpegBytes(landscape, 40));
  Seed("FuzzPage", "rgb.png", WithExif("b.png", PngBytes(portrait, TPngKind::Rgb8, expected), 1));
  Seed("FuzzPage", "interlaced.png", PngBytes(landscape, TPngKind::Rgb8Interlaced, expected));
  Seed("FuzzPage", "palette.png", PngBytes(landscape, TPngKind::Palette8, expected));
  Seed("FuzzPage", "gray16.png", PngBytes(landscape, TPngKind::Gray16, expected));
  Seed("FuzzPage", "rgba.png", PngBytes(landscape, TPngKind::RgbaOverWhite, expected));
  Seed("FuzzPage", "rgb.tif", WithExif("c.tif", TiffBytes(portrait, TTiffKind::Rgb8, expected), 1));
  Seed("FuzzPage", "bilevel.tif", TiffBytes(landscape, TTiffKind::MinIsWhite1, expected));
  Seed("FuzzPage", "gray.tif", TiffBytes(landscape, TTiffKind::Gray8, expected));
  Seed("FuzzPage", "bits24.bmp", BmpBytes(portrait, TBmpKind::Bits24, expected));
  Seed("FuzzPage", "bits8.bmp", BmpBytes(landscape, TBmpKind::Bits8, expected));
  Seed("FuzzPage", "bits4.bmp", BmpBytes(landscape, TBmpKind::Bits4, expected));
  Seed("FuzzPage", "bits1.bmp", BmpBytes(landscape, TBmpKind::Bits1, expected));
  Seed("FuzzPage", "topdown.bmp", BmpBytes(landscape, TBmpKind::Bits24TopDown, expected));
  Seed("FuzzPage", "rgb16-one-strip.tif",
       TiffBytes(landscape, TTiffKind::Rgb16, expected, TTiffLayout{true}));
  Seed("FuzzPage", "palette4-tiles-turned.tif",
       TiffBytes(portrait, TTiffKind::Palette4, expected, TTiffLayout{false, true, false, 7}));
  Seed("FuzzPage", "cmyk-planes.tif",
       TiffBytes(landscape, TTiffKind::Cmyk8, expected, TTiffLayout{false, false, true}));
  Seed("FuzzPage", "rgba16.tif",
       TiffBytes(landscape, TTiffKind::Rgba16Premultiplied, expected, TTiffLayout{}));
  Seed("FuzzPage", "rle8.bmp", BmpBytes(landscape, TBmpKind::Rle8, expected));
  Seed("FuzzPage", "rle4.bmp", BmpBytes(portrait, TBmpKind::Rle4, expected));
}

void DocumentSeeds() {
  TFixtureBook book;
  Seed("FuzzBookInfo", "book.bookinfo", DocumentBytes(book));
  book.book_duplicated = QStringLiteral("M");
  book.missed = 3;
  book.pages = {QStringLiteral("001")};
  book.quality = {2};
  Seed("FuzzBookInfo", "duplicate.bookinfo", DocumentBytes(book));

  Seed("FuzzEditInfo", "edit_info.txt",
       ScrambleForTest(QStringLiteral("00124$دفترخانه دو$مریم احمدی")) + "\r\n");
  Seed("FuzzEditInfo", "empty-parts.txt", ScrambleForTest(QStringLiteral("$$")));
  Seed("FuzzEditInfo", "seven-digit-office.txt", ScrambleForTest(QStringLiteral("9900124$n$p")));
  Seed("FuzzEditInfo", "no-separator.txt", ScrambleForTest(QStringLiteral("00124")));
}

void PackageSeeds() {
  // The package writers work on paths, so they get a work folder of their own, which is deleted at
  // the end to keep it out of the corpus.
  const QString folder = g_root.filePath(QStringLiteral(".work-packages"));
  QDir().mkpath(folder);
  TFixtureBook book;
  Seed("FuzzPackage", "package.zip", ReadFile(WritePackage(folder, book)));
  TEntries entries = PackageEntries(book);
  // The edited package lacks the entry at index 1 and has edit_info.txt as its last one. removeAt
  // needs a valid index, so the fixture must give at least two entries.
  entries.removeAt(1);
  entries.append({QStringLiteral("edit_info.txt"),
                  ScrambleForTest(QStringLiteral("00123$دفترخانه یک$علی رضایی"))});
  const QString edited = folder + QStringLiteral("/edited.zip");
  WriteZip(edited, PasswordOf(book), entries);
  Seed("FuzzPackage", "edited.zip", ReadFile(edited));
  QDir(folder).removeRecursively();
}

void ExchangeSeeds() {
  TBookInfo records[2];
  for (int i = 0; i < 2; ++i) {
    TBookInfo &r = records[i];
    r.save_path.setText(QStringLiteral("/home/office/تصاویر/45"));
    r.file_name.setText(QStringLiteral("IMG_%1.jpg").arg(100 + i));
    r.ext.setText(QStringLiteral(".jpg"));
    r.book_number.setText(QStringLiteral("0045"));
    r.book_type.setText(QStringLiteral("N"));
    // Padded with zeros to three digits: i = 0 gives 001 and i = 1 gives 002.
    r.page_number.setText(QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')));
    r.import_date.setText(QStringLiteral("1403/01/05"));
    r.size_0 = 123456;
    r.width = 4000;
    r.height = 3000;
    r.lightStatus = 1;
  }
  const QString bin = g_root.filePath(QStringLiteral(".work.bin"));
  WriteExchangeFile(bin, records, 2);
  Seed("FuzzExchange", "two.bin", ReadFile(bin));
  // The same path is written again with a count of 0, which gives a file without records. The
  // two-record file has to be read before this.
  WriteExchangeFile(bin, records, 0);
  Seed("FuzzExchange", "empty.bin", ReadFile(bin));
  QFile::remove(bin);
  // Each line is a number, a file name and a message, separated by tabs. The 1 beside IMG_101.jpg
  // fits the zero-based index of that record; the second line has -1 and no name.
  Seed("FuzzExchange", "failures.err",
       QStringLiteral("1\tIMG_101.jpg\tCannot read the image: truncated\n-1\t\tno result\n")
           .toUtf8());
}

void SettingsSeeds() {
  // In Qt's INI format a bare comma splits a value into a list and a doubled backslash stands for
  // one. The quotes therefore keep this a single string, C:\out, today.
  Seed("FuzzSettings", "config.ini",
       QStringLiteral("[CONFIG]\nimport_path=/home/office/تصاویر\nexport_path=\"C:\\\\out, "
                      "today\"\n")
           .toUtf8());
  // Unlike the first seed, this one has CRLF line ends, a comment, a percent escape, a second
  // section and an @Variant value, the form in which QSettings stores serialised variants.
  Seed("FuzzSettings", "keys.ini",
       "[KEYS]\r\nCatalogPassword=abc\r\nPackageKey=Zip%20Key\r\nOfficeLineKey=123\r\n"
       "ScrambleMultiplier=65535\r\n; comment\r\n[Other]\r\nx=@Variant(\\0\\0\\0\\x7f)\r\n");
}
} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  // The root must exist before the first seed: WithExif writes its work file straight into it, and
  // as an argument it runs before Seed has made any folder.
  QDir().mkpath(QString::fromLocal8Bit(argv[1]));
  g_root = QDir(QString::fromLocal8Bit(argv[1]));
  PageSeeds();
  DocumentSeeds();
  PackageSeeds();
  ExchangeSeeds();
  SettingsSeeds();
  return 0;
}
