/*
 * Checks that WithReadableText makes the text of Qt's PDFs extractable without changing how the
 * pages look. Drawn makes a PDF in memory, and the tests pass it through WithReadableText and hand
 * the result to pdftotext or pdftoppm, which must be installed. Text is compared with the lines
 * that were drawn, pages pixel by pixel. Input that cannot be updated must come back byte for
 * byte.
 */
#include "core/PdfText.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Lines drawn right to left, one under the other, as the report and the manual draw them.
QByteArray Drawn(const QStringList &lines) {
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  {
    // The painter and then the writer are destroyed at the end of this block, which completes the
    // PDF. Reading the buffer inside the block would give an unfinished file.
    QPdfWriter writer(&pdf);
    // At 300 dots per inch a 12 point font is 50 units high, so the 200 unit boxes placed every
    // 250 units below cannot overlap.
    writer.setResolution(300);
    QPainter painter(&writer);
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans")});
    font.setPointSizeF(12);
    painter.setFont(font);
    painter.setLayoutDirection(Qt::RightToLeft);
    for (int i = 0; i < lines.size(); ++i)
      painter.drawText(QRectF(0, 250 * i, 2000, 200), Qt::AlignRight | Qt::AlignVCenter, lines[i]);
  }
  return pdf.data();
}

// The file is closed on return, so the bytes are on disk before another program opens the path.
QString Saved(const QTemporaryDir &dir, const QByteArray &pdf, const QString &name) {
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pdf);
  return path;
}

// A failed expectation here does not stop the test; the caller goes on with whatever output there
// was.
QByteArray Run(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
  EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << p.readAllStandardError().data();
  return p.readAllStandardOutput();
}

// pdftotext's reading of a PDF, without the direction marks it puts around runs.
QString TextOf(const QByteArray &pdf, const QStringList &options = {}) {
  QTemporaryDir dir;
  const QString path = Saved(dir, pdf, QStringLiteral("t.pdf"));
  QString text =
      QString::fromUtf8(Run(QStringLiteral("pdftotext"), options + QStringList{path, "-"}));
  return text.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));
}

QImage PageImage(const QByteArray &pdf) {
  QTemporaryDir dir;
  const QString path = Saved(dir, pdf, QStringLiteral("t.pdf"));
  // With -singlefile the output is named page.pgm, without a page number, and holds the first page
  // only.
  Run(QStringLiteral("pdftoppm"),
      {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
       QStringLiteral("-singlefile"), path, dir.filePath("page")});
  return QImage(dir.filePath(QStringLiteral("page.pgm")));
}

// These ranges hold the Arabic presentation forms, the shapes of joined letters. A match means
// that glyph shapes were extracted instead of the letters typed.
bool HasPresentationForms(const QString &text) {
  return text.contains(
      QRegularExpression(QStringLiteral("[\\x{FB50}-\\x{FDFF}\\x{FE70}-\\x{FEFF}]")));
}

// Words with the joined letters Qt maps to presentation forms, with lam-alef
// ligatures ("سلامت", "اطلاعاتی") and Persian letters (گ پ چ ژ ک ی).
const QStringList kLines = {
    QStringLiteral("گزارش کنترل کیفیت فایل های ارسال دفاتر اسناد رسمی"),
    QStringLiteral("بررسی سلامت فایلهای دفاتر این دفترخانه"),
    QStringLiteral("اطلاعاتی برای چاپ وجود ندارد"),
    QStringLiteral("پیش نمایش چاپ ژ"),
    QStringLiteral("نام دفترخانهٔ نمونه («سلامت»)"),
};

} // namespace

TEST(PdfText, PersianReadsBackAsItsLettersInReadingOrder) {
  const QString text = TextOf(WithReadableText(Drawn(kLines)));
  for (const QString &line : kLines)
    EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\nin:\n" << text.toStdString();
  EXPECT_FALSE(HasPresentationForms(text)) << text.toStdString();
}

TEST(PdfText, MixedLinesKeepTheirWordsAndLatinText) {
  const QString line = QStringLiteral("فایل 001230045N.zip با موفقیت پردازش شد Code: 41");
  const QString text = TextOf(WithReadableText(Drawn({line})));
  // Words are looked for one by one, so their order within a line of mixed direction is not
  // tested.
  for (const QString &word : line.split(QLatin1Char(' ')))
    EXPECT_TRUE(text.contains(word)) << word.toStdString() << "\nin:\n" << text.toStdString();
}

// A viewer that copies in drawing order read one letter per line from Qt's own
// file; now every word of a line (but for the ligatures) comes out whole.
TEST(PdfText, DrawingOrderKeepsWordsWhole) {
  // The -raw option keeps the order of the content stream, so letters placed one at a time would
  // show up here as separate lines.
  const QString raw = TextOf(WithReadableText(Drawn({kLines[0]})), {QStringLiteral("-raw")});
  EXPECT_EQ(raw.trimmed().count(QLatin1Char('\n')), 0) << raw.toStdString();
  for (const QString &word : kLines[0].split(QLatin1Char(' ')))
    EXPECT_TRUE(raw.contains(word)) << word.toStdString() << "\nin:\n" << raw.toStdString();
}

TEST(PdfText, PagesLookAsBefore) {
  const QByteArray original = Drawn(kLines + QStringList{QStringLiteral("Quillon 12345 (00247)")});
  const QByteArray readable = WithReadableText(original);
  // Without this check, a PDF returned unchanged would be compared with itself and pass.
  ASSERT_NE(readable, original);
  EXPECT_TRUE(readable.startsWith(original)) << "the update is appended, the file stays as it was";
  const QImage before = PageImage(original);
  const QImage after = PageImage(readable);
  ASSERT_FALSE(before.isNull());
  // The loop below takes its bounds from the first image but reads both, so the sizes must agree.
  ASSERT_EQ(before.size(), after.size());
  // Strings and single glyphs are smoothed a shade differently; a glyph out
  // of place would change whole strokes.
  int differing = 0;
  // A pixel counts only when its grey value moves by more than 96 of 255, and ten such pixels are
  // tolerated on the whole page.
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      differing += qAbs(qGray(before.pixel(x, y)) - qGray(after.pixel(x, y))) > 96;
  EXPECT_LE(differing, 10) << "pixels that changed";
}

TEST(PdfText, LeavesWhatItDoesNotKnowAlone) {
  const QByteArray qt = Drawn(kLines);
  const QByteArray readable = WithReadableText(qt);
  EXPECT_EQ(WithReadableText(readable), readable) << "a file already updated";
  // Besides empty and foreign data, this covers a PDF cut in half and one that lacks just its last
  // 40 bytes.
  const QList<QByteArray> others = {QByteArray(), QByteArray("not a pdf"), qt.left(qt.size() / 2),
                                    qt.left(qt.size() - 40)};
  for (const QByteArray &other : others)
    EXPECT_EQ(WithReadableText(other), other);
  QBuffer empty;
  empty.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&empty);
    QPainter painter(&writer);
    painter.drawRect(10, 10, 100, 100);
  }
  EXPECT_EQ(WithReadableText(empty.data()), empty.data()) << "a page without text";
}

int main(int argc, char **argv) {
  // Qt reads the platform when the application object is made, so this must come first. The
  // offscreen platform needs no display, and drawing text needs the application object.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale::c());
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
