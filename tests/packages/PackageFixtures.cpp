#include "PackageFixtures.h"

#include "core/Keys.h"
#include "core/RC4.h"
#include "imaging/ByteBuffer.h"
#include "imaging/ExifBlock.h"
#include "imaging/JpegWriter.h"
#include "imaging/RgbImage.h"
#include "packages/MyEncDec.h"
#include "packages/PackagePassword.h"
#include "packages/TPackageBuilder.h"
#include "packages/TZipArchive.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

namespace {
// The value is pasted in unescaped, so it must hold no quote or backslash.
QString Str(const QString &name, const QString &value) {
  return QStringLiteral("\"%1\":\"%2\"").arg(name, value);
}
QString Num(const QString &name, long long value) {
  return QStringLiteral("\"%1\":%2").arg(name).arg(value);
}
QString Obj(const QStringList &members) {
  return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}
// An empty duplicate mark becomes a bare null and not an empty string; "A" becomes a quoted "A".
QString Dup(const QString &v) {
  return v.isEmpty() ? QStringLiteral("null") : QLatin1Char('"') + v + QLatin1Char('"');
}
} // namespace

// Lays out four sections split by "&&&" lines: office, book, pages, missed pages. The office line
// is scrambled with its own key, while the JSON lines are RC4 encrypted with the book info key.
// The faults set in the book are applied here, so each one ends up inside well-formed, correctly
// encrypted lines.
QStringList DocumentLines(const TFixtureBook &b) {
  TRC4 rc4;
  rc4.SetKey(TKeys::Defaults().BookInfoKey);
  // The JSON passes through Latin-1, which would lose Persian letters. Such names therefore go
  // only into the office line.
  auto enc = [&rc4](const QString &json) {
    return QString::fromLatin1(rc4.Encrypt(json.toLatin1()));
  };
  QStringList lines;
  QString office =
      QStringList{b.code, b.nin, b.person, QStringLiteral("12")}.join(QLatin1Char(','));
  // A blank notary name leaves the line with four fields instead of adding an empty fifth.
  if (!b.notaryName.trimmed().isEmpty())
    office += QLatin1Char(',') + b.notaryName;
  lines << ScrambleText(office, TKeys::Defaults().OfficeLineKey, TKeys::Defaults())
        << QStringLiteral("&&&");
  // Zero is a usable override, so only negative values mean "count the pages". The last page
  // follows from the result: 3 pages give first_page 0 and last_page 2.
  const int pageCount = b.pageCountOverride >= 0 ? b.pageCountOverride : b.pages.size();
  const QString bookCode = b.bookCodeOverride.isEmpty() ? b.code : b.bookCodeOverride;
  lines << enc(Obj({Str("notary_code", bookCode), Str("book_number", b.book_no),
                    Str("book_type", b.book_type),
                    QStringLiteral("\"book_duplicated\":") + Dup(b.book_duplicated),
                    Num("page_count", pageCount), Num("first_page", 0),
                    Num("last_page", pageCount - 1), Str("import_date", "14050917"),
                    QStringLiteral("\"exported\":false,\"export_file\":null,\"export_date\":null,"
                                   "\"extra_f1\":null,\"extra_f2\":null")}));
  lines << QStringLiteral("&&&");
  // Dropped rows come off the end while page_count stays as it was: 3 pages with 1 dropped give
  // two rows under a count of 3. A page beyond the end of the quality list gets status 1.
  for (int i = 0; i < b.pages.size() - b.pageLinesDropped; ++i)
    lines << enc(Obj(
        {Num("page_id", i + 1), Str("notary_code", b.code), Str("book_number", b.book_no),
         Str("book_type", b.book_type), Str("page_number", b.pages[i]),
         QStringLiteral("\"book_duplicated\":") + Dup(b.book_duplicated),
         QStringLiteral("\"row_duplicated\":null"), Str("save_path", "Canon EOS"),
         Num("file_size_0", 1000), Num("Width", b.pageWidth), Num("Height", b.pageHeight),
         QStringLiteral("\"is_cropped\":%1,\"l_avg\":120.5").arg(b.pageCropped ? "true" : "false"),
         Num("quality_status", b.quality.value(i, 1)), Num("file_size_1", 900),
         Str("import_date", b.importDate), QStringLiteral("\"extra_f1\":null,\"extra_f2\":null")}));
  lines << QStringLiteral("&&&");
  // Missed pages are numbered from 100 up, clear of the default pages 000 to 002. Here page_number
  // is a JSON number, whereas the page rows hold it as a string.
  for (int i = 0; i < b.missed; ++i)
    lines << enc(Obj({Str("notary_code", b.code), Str("book_type", b.book_type),
                      QStringLiteral("\"book_duplicated\":") + Dup(b.book_duplicated),
                      Str("book_number", b.book_no), Num("page_number", 100 + i)}));
  return lines;
}

// Every line ends in CRLF, the last one included.
QByteArray DocumentBytes(const TFixtureBook &book) {
  QByteArray bytes;
  for (const QString &line : DocumentLines(book))
    bytes += line.toLatin1() + "\r\n";
  return bytes;
}

QByteArray ScrambleForTest(const QString &text) {
  return ScrambleText(text, TKeys::Defaults().EditInfoKey, TKeys::Defaults()).toLatin1();
}

// The seed shifts the colours, so pages differ in content: the first pixel is (0,0,0) for seed 0
// and (37,1,0) for seed 1.
QByteArray SmallJpeg(int seed) {
  QImage image(48, 32, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb((x * 5 + seed * 37) & 255, (y * 7 + seed) & 255, (x ^ y) & 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 40);
  return bytes;
}

QByteArray StampedJpeg(int width, int height, const QByteArray &plainText, int seed) {
  TRgbImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t *p = image.pixel(x, y);
      p[0] = uint8_t(x * 5 + seed * 37);
      p[1] = uint8_t(y * 7 + seed);
      p[2] = uint8_t(x ^ y);
    }
  TRC4 rc4;
  rc4.SetKey(TKeys::Defaults().HiddenTextKey);
  TJpegSettings settings;
  settings.app1 = TExifBlock().App1Payload(rc4.Encrypt(plainText), width, height);
  TByteBuffer out;
  const size_t size = EncodeJpeg(image.view(), settings, out);
  return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(size));
}

// For page 1 of the default book this gives 0012345679, 00123, 0045, N, 001 and 14050917 run
// together without separators.
QByteArray BatchHiddenText(const TFixtureBook &b, int i) {
  return (b.nin + b.code + b.book_no + b.book_type + b.pages[i] + b.importDate).toLatin1();
}

QByteArray PageJpeg(const TFixtureBook &book, int i) {
  if (!book.stampPages)
    return SmallJpeg(i);
  return StampedJpeg(book.pageWidth, book.pageHeight, BatchHiddenText(book, i), i);
}

// The page size set here goes both into the document rows and into the images, so the two agree.
TFixtureBook DeepBook(const QString &bookNo) {
  TFixtureBook b;
  b.book_no = bookNo;
  b.stampPages = true;
  b.pageWidth = 64;
  b.pageHeight = 48;
  b.pageCropped = false;
  return b;
}

// The folder name leaves out the office code, as in 00123/0045N, but the document inside carries
// the full stem, 001230045N.bookinfo.
QString WriteBookFolder(const QString &officeFolder, const TFixtureBook &book) {
  const QString folder = officeFolder + QLatin1Char('/') + book.code + QLatin1Char('/') +
                         book.book_no + book.book_type + book.book_duplicated;
  QDir().mkpath(folder);
  for (int i = 0; i < book.pages.size(); ++i) {
    // Each file is closed when its object leaves scope, so everything is on disk when the caller
    // gets the folder.
    QFile f(folder + QLatin1Char('/') + book.pageFile(i));
    f.open(QIODevice::WriteOnly);
    f.write(PageJpeg(book, i));
  }
  QFile doc(folder + QLatin1Char('/') + book.stem() + QStringLiteral(".bookinfo"));
  doc.open(QIODevice::WriteOnly);
  doc.write(DocumentBytes(book));
  return folder;
}

// The password depends on the stem alone, so a test can derive it from a file name without having
// the book.
QByteArray PasswordOfStem(const QString &stem) {
  TRC4 rc4;
  rc4.SetKey(TKeys::Defaults().PackageKey);
  return PackagePasswordOfStem(rc4, stem);
}

QByteArray PasswordOf(const TFixtureBook &book) {
  return PasswordOfStem(book.stem());
}

QString WritePackage(const QString &folder, const TFixtureBook &book) {
  // The working folder carries the stem, so packages of several books can be built in one folder.
  // It is removed after the build, leaving only the zip for tests that list or verify the folder.
  const QString source = folder + QStringLiteral("/.source-") + book.stem();
  const QString bookFolder = WriteBookFolder(source, book);
  const QString zipFile = folder + QLatin1Char('/') + book.stem() + QStringLiteral(".zip");
  TPackageBuilder::BuildPackage(TPackageBuilder::PackageSources(bookFolder), zipFile,
                                PasswordOf(book));
  QDir(source).removeRecursively();
  return zipFile;
}

// Gives the same names and content as the book folder, but in memory, so a test can swap one entry
// before writing the zip.
TEntries PackageEntries(const TFixtureBook &book) {
  TEntries entries;
  for (int i = 0; i < book.pages.size(); ++i)
    entries.append({book.pageFile(i), PageJpeg(book, i)});
  entries.append({book.stem() + QStringLiteral(".bookinfo"), DocumentBytes(book)});
  return entries;
}

// Entries are stored in the given order under the given password; nothing checks that either fits
// the file name.
void WriteZip(const QString &zipFile, const QByteArray &password, const TEntries &entries) {
  TZipArchive zip;
  zip.Open(zipFile, TZipArchive::Mode::Create, password);
  for (const auto &entry : entries)
    zip.AddData(entry.first, entry.second);
  zip.Close();
}

// A program that cannot start, runs past 60 seconds or crashes gives code -1, so callers need only
// compare with 0. Error output is merged into the text to explain a failure.
TToolResult RunTool(const QString &program, const QStringList &args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(60000))
    return {};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromLocal8Bit(p.readAllStandardOutput())};
}

QStringList UnzipNames(const QString &zipFile, const QByteArray &password) {
  // -Z1 lists bare names; the password is proven by testing every entry.
  const TToolResult test =
      RunTool(QStringLiteral("unzip"),
              {QStringLiteral("-t"), QStringLiteral("-P"), QString::fromLatin1(password), zipFile});
  // The failure text comes back as the only "name", so a test comparing lists fails and shows the
  // reason.
  if (test.code != 0)
    return {QStringLiteral("unzip -t failed: ") + test.out};
  const TToolResult list = RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zipFile});
  return list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
