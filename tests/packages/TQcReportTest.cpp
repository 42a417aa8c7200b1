#include "PackageFixtures.h"

#include "core/QuillonError.h"
#include "core/SolarUtl.h"
#include "packages/TQcReport.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
TQC Row(const QString &book, const QString &type, int pages, int missed, int good, int notbad,
        int bad) {
  TQC r;
  r.key = {QStringLiteral("00123"), book, type, {}};
  r.notary_name = QStringLiteral("دفترخانه یک");
  r.person_name = QStringLiteral("Ali Rezaei");
  r.nin = QStringLiteral("0012345679");
  r.row_count = pages;
  r.missed_count = missed;
  r.good_count = good;
  r.notbad_count = notbad;
  r.bad_count = bad;
  return r;
}

// The text of a PDF without the direction marks pdftotext puts around runs.
QString PdfText(const QString &pdf) {
  QString text =
      RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
          .out;
  return text.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));
}
int PdfPages(const QString &pdf) {
  const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf}).out;
  return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
}
} // namespace

TEST(QcReport, PdfHoldsHeaderRowsAndSums) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("qc.pdf"));
  TQcReport report({Row("0045", "N", 120, 2, 100, 15, 5), Row("0046", "E", 80, 0, 70, 9, 1)},
                   QDate(2026, 12, 14));
  report.SavePdf(pdf);
  EXPECT_EQ(PdfPages(pdf), 1);
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("Quillon"))) << text.toStdString();
  EXPECT_TRUE(text.contains(SolarDateText(QDate(2026, 12, 14), QStringLiteral("/"), true)));
  // A row: number, code, head, national ID, book, counts.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("0012345679.*0045.*120\\s+2\\s+100\\s+15\\s+5|"
                                                "5\\s+15\\s+100\\s+2\\s+120.*0045.*0012345679"))
                  .match(text)
                  .hasMatch())
      << text.toStdString();
  // Sums of pages, missed rows and the three qualities.
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("200\\s+2\\s+170\\s+24\\s+6|6\\s+24\\s+170\\s+2\\s+200"))
          .match(text)
          .hasMatch())
      << text.toStdString();
}

// The head of the office's history stands under the sums of the last page only.
TEST(QcReport, TheFooterCarriesTheHeadOfTheHistory) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("qc.pdf"));
  // Letters a font would join ("ff", "fi") stay apart, so that the hash copies as it is.
  const QString head = QStringLiteral("ff1fi0") + QString(58, QLatin1Char('a'));
  TQCList rows;
  for (int i = 0; i < 80; ++i)
    rows << Row(QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')), "Z", 10, 0, 10, 0, 0);
  TQcReport report(rows);
  report.SetFooter(QStringLiteral("head ") + head);
  report.SavePdf(pdf);
  const QString text = PdfText(pdf);
  EXPECT_EQ(text.count(head), 1) << text.toStdString();
  EXPECT_GT(text.indexOf(head), text.lastIndexOf(QStringLiteral("800")));
}

TEST(QcReport, RowsThatDoNotFitContinueOnMorePages) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("qc.pdf"));
  TQCList rows;
  for (int i = 0; i < 80; ++i)
    rows << Row(QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')), "Z", 10, 0, 10, 0, 0);
  TQcReport(rows).SavePdf(pdf);
  EXPECT_EQ(PdfPages(pdf), 3);
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("0080")));
  EXPECT_EQ(text.count(QStringLiteral("Quillon")), 3) << "the header on every page";
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b800\\b"))));
}

TEST(QcReport, NamesOfFiftyCharactersPrintWhole) {
  const QString office = QStringLiteral("دفترخانه اسناد رسمی شهرستان کرج استان البرز ایرانی");
  const QString head = QStringLiteral("سید محمدحسین میرهاشمی طباطبایی نائینی اصفهانی زاده");
  ASSERT_EQ(office.size(), 50);
  ASSERT_EQ(head.size(), 50);
  TQC row = Row("0045", "N", 120, 2, 100, 15, 5);
  row.notary_name = office;
  row.person_name = head;
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("qc.pdf"));
  TQcReport({row, row}).SavePdf(pdf);
  EXPECT_EQ(PdfPages(pdf), 1);
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(office)) << text.toStdString();
  // The head's name wraps inside its column, one line under the other.
  for (const QString &word : head.split(QLatin1Char(' ')))
    EXPECT_EQ(text.count(word), 2) << word.toStdString() << "\n" << text.toStdString();
}

// Copied or searched in a viewer, the report reads as it was typed: the
// letters themselves (not their joined forms), words whole and in order.
TEST(QcReport, SavedReportReadsBackAsPersianText) {
  TQC row = Row("0045", "A", 120, 2, 100, 15, 5);
  row.notary_name = QStringLiteral("دفترخانه اسناد رسمی اسلامشهر");
  row.person_name = QStringLiteral("سارا علامه");
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("qc.pdf"));
  TQcReport({row}).SavePdf(pdf);
  const QString text = PdfText(pdf);
  for (const QString &phrase :
       {QStringLiteral("گزارش کنترل کیفیت فایل های ارسال دفاتر اسناد رسمی"), row.notary_name,
        row.person_name, QStringLiteral("اتومبیل"), QStringLiteral("تاریخ چاپ")})
    EXPECT_TRUE(text.contains(phrase)) << phrase.toStdString() << "\n" << text.toStdString();
  // Captions wrap inside their columns, so their words are looked for one by one.
  for (const QString &caption : TQcReport::ColumnCaptions())
    for (const QString &word : caption.split(QLatin1Char(' ')))
      EXPECT_TRUE(text.contains(word)) << word.toStdString() << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x{FB50}-\\x{FEFF}]"))))
      << "joined letter forms instead of letters";
}

// The packages that failed have no row; the report says how many, and the repeat mark is
// said in words.
TEST(QcReport, SaysHowManyPackagesFailedAndTheRepeatMarkInWords) {
  TQC repeated = Row("0046", "N", 80, 0, 70, 9, 1);
  repeated.key.duplicate = QStringLiteral("M");
  TQcReport report({Row("0045", "N", 120, 2, 100, 15, 5), repeated});
  EXPECT_EQ(report.DetailCells(0)[6], QStringLiteral("خیر"));
  EXPECT_EQ(report.DetailCells(1)[6], QStringLiteral("بلی"));
  EXPECT_EQ(TQcReport::FailedPackagesLine(0), QString());
  EXPECT_EQ(TQcReport::FailedPackagesLine(3),
            QStringLiteral("توجه: 3 فایل ارسال از فولدر بررسی شده معتبر نبود و در این گزارش "
                           "نیامده است."));

  QTemporaryDir dir;
  const QString sound = dir.filePath(QStringLiteral("sound.pdf"));
  report.SavePdf(sound);
  EXPECT_FALSE(PdfText(sound).contains(QStringLiteral("معتبر نبود")));
  report.SetFailedPackages(3);
  const QString some = dir.filePath(QStringLiteral("some.pdf"));
  report.SavePdf(some);
  const QString text = PdfText(some);
  EXPECT_TRUE(text.contains(QStringLiteral("معتبر نبود و در این گزارش نیامده است")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b3\\b")))) << text.toStdString();

  // Below a summary that ends a full page, the line goes with it to the next page.
  TQCList rows;
  for (int i = 0; i < 80; ++i)
    rows << Row(QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')), "Z", 10, 0, 10, 0, 0);
  // About 35 rows fill the first page.
  for (int count = 28; count < 46; ++count) {
    TQcReport full(rows.mid(0, count));
    full.SetFailedPackages(1);
    const QString pdf = dir.filePath(QStringLiteral("full%1.pdf").arg(count));
    full.SavePdf(pdf);
    ASSERT_TRUE(PdfText(pdf).contains(QStringLiteral("معتبر نبود"))) << count << " rows";
  }
}

TEST(QcReport, PersianAndLatinInOneSansPair) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("qc.pdf"));
  TQcReport({Row("0045", "N", 120, 2, 100, 15, 5)}).SavePdf(pdf);
  QStringList fonts =
      RunTool(QStringLiteral("pdffonts"), {pdf}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  fonts = fonts.mid(2); // the column titles and their underline
  for (QString &line : fonts)
    line = line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('+'), -1).section('-', 0, 0);
  fonts.removeDuplicates();
  fonts.sort();
  EXPECT_EQ(fonts, (QStringList{QStringLiteral("NotoSans"), QStringLiteral("NotoSansArabic")}))
      << fonts.join(QLatin1Char(' ')).toStdString();
}

TEST(QcReport, TypeLabelsAndPrintRefusal) {
  EXPECT_EQ(TQcReport::BookTypeLabel("F"), QStringLiteral("عادی فرد"));
  EXPECT_EQ(TQcReport::BookTypeLabel("O"), QStringLiteral("اتومبیل فرد"));
  EXPECT_EQ(TQcReport::BookTypeLabel("X"), QStringLiteral("X"));
  EXPECT_EQ(QcPrintRefusal({}), QStringLiteral("اطلاعاتی برای چاپ وجود ندارد!"));
  EXPECT_EQ(QcPrintRefusal({TQC{}}), QString());
}

// The print preview records the report and lays every run of its text out again on
// its own, left to right; the captions with a colon ("تاریخ چاپ:", "نام دفترخانه:",
// "تعداد دفاتر:", "جمع:") must stand as they do when the report is drawn in one go, as
// for the printer and the PDF file.
TEST(QcReport, PreviewDrawsTheCaptionsAsThePrinterDoes) {
  const TQcReport report({Row("0045", "N", 120, 2, 100, 15, 5)}, QDate(2026, 12, 14));
  QTemporaryDir dir;
  QPdfWriter geometry(dir.filePath(QStringLiteral("qc.pdf")));
  geometry.setResolution(96);
  TQcReport::SetUpPage(geometry);
  const auto blank = [&] {
    QImage image(geometry.width(), geometry.height() / 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
  };
  QImage direct = blank();
  {
    QPainter painter(&direct);
    report.Draw(painter, geometry);
  }
  QPicture recorded;
  {
    QPainter painter(&recorded);
    report.Draw(painter, geometry);
  }
  QImage replayed = blank();
  {
    QPainter painter(&replayed);
    recorded.play(&painter);
  }
  // The centred title line may land a fraction of a pixel apart; it holds no colon.
  const double unit = 96 / 25.4;
  for (QImage *image : {&direct, &replayed}) {
    QPainter painter(image);
    painter.fillRect(QRectF(0, 10 * unit, image->width(), 9 * unit), Qt::white);
  }
  EXPECT_TRUE(direct == replayed);
}

TEST(QcReport, AFileThatCannotBeWrittenIsRefusedInPersian) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("no-such-folder/qc.pdf"));
  try {
    TQcReport({Row("0045", "N", 120, 2, 100, 15, 5)}).SavePdf(pdf);
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const QuillonError &e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("فایل گزارش نوشته نشد: ") + pdf))
        << e.message().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(pdf));
}
