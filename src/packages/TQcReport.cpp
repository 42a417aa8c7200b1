#include "packages/TQcReport.h"

#include "core/FileWriting.h"
#include "core/PdfText.h"
#include "core/QuillonError.h"
#include "core/SolarUtl.h"
#include "core/Typeface.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {
// Column widths in millimetres, right-most column first; they fill the 190 mm
// between the margins of an A4 page.
constexpr std::array<double, 12> kColumnMm = {9, 13, 30, 21, 14, 17, 9, 15, 15, 15, 16, 16};
constexpr double kHeaderMm = 30;
constexpr double kColumnHeaderMm = 11;
constexpr double kRowMm = 7;
constexpr double kSummaryMm = 9;
constexpr double kFooterMm = 7;
constexpr double kFailedLineMm = 8;
// Office names may be 50 characters long; the box grows to this width beside
// its label, and a longer name is set smaller and then wrapped.
constexpr double kOfficeNameMaxMm = 120;
constexpr double kOfficeNameTopMm = 20;
constexpr double kOfficeLabelMm = 25;
// The smallest text of the report, readable on paper.
constexpr double kSmallestPoints = 8;
const QColor kGrey(0xD9, 0xD9, 0xD9);

// A caption ending in a colon: the colon follows its words, on their left. A
// right-to-left mark after it keeps it there also where a run of the text is laid out
// again on its own, left to right, as the print preview does with every run it shows.
QString Caption(const QString &words) {
  return words + QStringLiteral(":") + QChar(0x200F);
}

struct Geometry {
  double unit;  // device units per millimetre
  double width; // paint area in device units
  double height;
  std::array<QRectF, 12> cells(double top, double heightMm) const {
    std::array<QRectF, 12> rects;
    double right = width;
    for (size_t i = 0; i < kColumnMm.size(); ++i) {
      const double w = kColumnMm[i] * unit;
      rects[i] = QRectF(right - w, top, w, heightMm * unit);
      right -= w;
    }
    return rects;
  }
  // The rectangle spanning columns first..last of a band.
  QRectF span(double top, double heightMm, int first, int last) const {
    const auto r = cells(top, heightMm);
    return r[first].united(r[last]);
  }
};

QFont Font(double points, bool bold) {
  QFont font;
  font.setFamilies(SansFamilies());
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// A band with its frame and the vertical lines at the left of the given columns.
void GridLine(QPainter &p, const Geometry &g, double top, double heightMm, bool fill,
              std::initializer_list<int> linesLeftOf = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
  const auto rects = g.cells(top, heightMm);
  const QRectF band(0, top, g.width, heightMm * g.unit);
  if (fill)
    p.fillRect(band, kGrey);
  p.drawRect(band);
  for (const int i : linesLeftOf)
    p.drawLine(rects[i].topLeft(), rects[i].bottomLeft());
}

constexpr int kCellFlags = Qt::AlignCenter | Qt::TextWordWrap;

QRectF CellText(const QRectF &cell, const Geometry &g) {
  return cell.adjusted(g.unit / 2, 0, -g.unit / 2, 0);
}

// A detail line is as tall as its tallest cell: a long name wraps rather than
// being cut at the column's edge.
double RowHeightMm(const QFontMetricsF &metrics, const Geometry &g, const QStringList &values) {
  const auto cells = g.cells(0, kRowMm);
  double needed = 0;
  for (int c = 0; c < values.size(); ++c)
    needed = std::max(needed,
                      metrics.boundingRect(CellText(cells[c], g), kCellFlags, values[c]).height());
  return std::max(kRowMm, needed / g.unit + 1.5);
}

// "نام دفترخانه:" and the office name at the header's left: the box takes the
// name's width up to its limit, and the label stands right of it.
void DrawOfficeName(QPainter &p, QPaintDevice &device, const Geometry &g, const QString &name) {
  const double maxWidth = kOfficeNameMaxMm * g.unit;
  const QRectF band(0, kOfficeNameTopMm * g.unit, maxWidth, 10 * g.unit);
  QFont font = Font(9, false);
  double width = QFontMetricsF(font, &device).horizontalAdvance(name);
  while (width > maxWidth && font.pointSizeF() > kSmallestPoints) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
    width = QFontMetricsF(font, &device).horizontalAdvance(name);
  }
  const double boxWidth = std::min(width + g.unit, maxWidth);
  p.save();
  p.setFont(font);
  p.drawText(QRectF(0, band.top(), boxWidth, width > maxWidth ? band.height() : 7 * g.unit),
             Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, name);
  p.restore();
  p.drawText(QRectF(boxWidth + 2 * g.unit, band.top(), kOfficeLabelMm * g.unit, 7 * g.unit),
             Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter,
             Caption(QStringLiteral("نام دفترخانه")));
}
} // namespace

TQcReport::TQcReport(TQCList rows, QDate printDate)
    : m_rows(std::move(rows)), m_printDate(printDate) {}

QString TQcReport::FailedPackagesLine(int count) {
  if (count <= 0)
    return {};
  return QStringLiteral("توجه: ") + QString::number(count) +
         QStringLiteral(" فایل ارسال از فولدر بررسی شده معتبر نبود و در این گزارش نیامده است.");
}

QString TQcReport::BookTypeLabel(const QString &letter) {
  if (letter == QLatin1String("N"))
    return QStringLiteral("عادی");
  if (letter == QLatin1String("F"))
    return QStringLiteral("عادی فرد");
  if (letter == QLatin1String("Z"))
    return QStringLiteral("عادی زوج");
  if (letter == QLatin1String("A"))
    return QStringLiteral("اتومبیل");
  if (letter == QLatin1String("E"))
    return QStringLiteral("اتومبیل زوج");
  if (letter == QLatin1String("O"))
    return QStringLiteral("اتومبیل فرد");
  return letter; // a letter outside the six is printed as it stands
}

QStringList TQcReport::ColumnCaptions() {
  return {QStringLiteral("ردیف"),
          QStringLiteral("دفتر خانه"),
          QStringLiteral("سردفتر"),
          QStringLiteral("شماره ملی"),
          QStringLiteral("شماره جلد دفتر"),
          QStringLiteral("نوع دفتر"),
          QStringLiteral("مکرر"),
          QStringLiteral("تعداد تصاویر"),
          QStringLiteral("صفحات جا افتاده"),
          QStringLiteral("کیفیت خوب"),
          QStringLiteral("کیفیت قابل قبول"),
          QStringLiteral("کیفیت نامناسب")};
}

QStringList TQcReport::DetailCells(int index) const {
  const TQC &r = m_rows[index];
  return {QString::number(index + 1), r.key.code, r.person_name, r.nin, r.key.number,
          BookTypeLabel(r.key.type),
          // Said in words, as the import's "مکرر" field says it: an empty cell reads as unknown.
          r.key.duplicate.isEmpty() ? QStringLiteral("خیر") : QStringLiteral("بلی"),
          QString::number(r.row_count), QString::number(r.missed_count),
          QString::number(r.good_count), QString::number(r.notbad_count),
          QString::number(r.bad_count)};
}

void TQcReport::SetUpPage(QPagedPaintDevice &device) {
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

int TQcReport::Draw(QPainter &p, QPagedPaintDevice &device) const {
  Geometry g;
  g.unit = device.logicalDpiX() / 25.4;
  g.width = device.width();
  g.height = device.height();
  p.setLayoutDirection(Qt::RightToLeft);
  p.setPen(QPen(Qt::black, 0.2 * g.unit));

  const QString date = QStringLiteral("  ") + Caption(QStringLiteral("تاریخ چاپ")) +
                       QStringLiteral("  ") + SolarDateText(m_printDate, QStringLiteral("/"), true);
  int pages = 0;
  int next = 0;
  bool summaryDone = false;
  while (!summaryDone) {
    if (pages > 0)
      device.newPage();
    ++pages;
    // Header: titles centred, date and office name at the left.
    const QString officeName =
        m_rows.isEmpty() ? QString()
                         : m_rows[std::min<qsizetype>(next, m_rows.size() - 1)].notary_name;
    p.setFont(Font(14, true));
    p.drawText(QRectF(0, 0, g.width, 10 * g.unit), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Quillon"));
    p.setFont(Font(11, true));
    p.drawText(QRectF(0, 10 * g.unit, g.width, 9 * g.unit), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("گزارش کنترل کیفیت فایل های ارسال دفاتر اسناد رسمی"));
    p.setFont(Font(9, false));
    p.drawText(QRectF(0, 2 * g.unit, 55 * g.unit, 7 * g.unit),
               Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, date);
    DrawOfficeName(p, device, g, officeName);

    double top = kHeaderMm * g.unit;
    GridLine(p, g, top, kColumnHeaderMm, true);
    p.setFont(Font(kSmallestPoints, true));
    const QStringList captions = ColumnCaptions();
    auto cells = g.cells(top, kColumnHeaderMm);
    for (int c = 0; c < captions.size(); ++c)
      p.drawText(cells[c].adjusted(g.unit / 2, 0, -g.unit / 2, 0),
                 Qt::AlignCenter | Qt::TextWordWrap, captions[c]);
    top += kColumnHeaderMm * g.unit;

    const QFont detailFont = Font(kSmallestPoints, false);
    p.setFont(detailFont);
    while (next < m_rows.size()) {
      const QStringList values = DetailCells(next);
      const double rowMm = RowHeightMm(QFontMetricsF(detailFont, &device), g, values);
      if (top + rowMm * g.unit > g.height)
        break;
      GridLine(p, g, top, rowMm, false);
      cells = g.cells(top, rowMm);
      for (int c = 0; c < values.size(); ++c)
        p.drawText(CellText(cells[c], g), kCellFlags, values[c]);
      top += rowMm * g.unit;
      ++next;
    }
    const QString failedLine = FailedPackagesLine(m_failedPackages);
    const double failedMm = failedLine.isEmpty() ? 0 : kFailedLineMm;
    const double footerMm = m_footer.isEmpty() ? 0 : kFooterMm;
    if (next < m_rows.size() || top + (kSummaryMm + failedMm + footerMm) * g.unit > g.height)
      continue;

    GridLine(p, g, top, kSummaryMm, true, {1, 2, 6, 7, 8, 9, 10});
    int sums[5] = {0, 0, 0, 0, 0};
    for (const TQC &r : m_rows) {
      sums[0] += r.row_count;
      sums[1] += r.missed_count;
      sums[2] += r.good_count;
      sums[3] += r.notbad_count;
      sums[4] += r.bad_count;
    }
    p.setFont(Font(kSmallestPoints, true));
    p.drawText(g.span(top, kSummaryMm, 0, 1), Qt::AlignCenter,
               Caption(QStringLiteral("تعداد دفاتر")));
    cells = g.cells(top, kSummaryMm);
    p.drawText(cells[2], Qt::AlignCenter, QString::number(m_rows.size()));
    p.drawText(g.span(top, kSummaryMm, 5, 6), Qt::AlignCenter, Caption(QStringLiteral("جمع")));
    for (int i = 0; i < 5; ++i)
      p.drawText(cells[7 + i], Qt::AlignCenter, QString::number(sums[i]));
    if (!failedLine.isEmpty()) {
      p.setFont(Font(9, true));
      p.drawText(QRectF(0, top + kSummaryMm * g.unit, g.width, kFailedLineMm * g.unit),
                 Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter, failedLine);
    }
    if (!m_footer.isEmpty()) {
      p.setFont(Font(kSmallestPoints, false));
      p.drawText(QRectF(0, top + (kSummaryMm + failedMm) * g.unit, g.width, kFooterMm * g.unit),
                 Qt::AlignHCenter | Qt::AlignVCenter, m_footer);
    }
    summaryDone = true;
  }
  return pages;
}

void TQcReport::SavePdf(const QString &fileName) const {
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&pdf);
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("QC"));
    SetUpPage(writer);
    QPainter painter;
    if (!painter.begin(&writer))
      throw QuillonError(QStringLiteral("فایل گزارش نوشته نشد: %1").arg(fileName));
    Draw(painter, writer);
    if (!painter.end())
      throw QuillonError(QStringLiteral("فایل گزارش نوشته نشد: %1").arg(fileName));
  }
  // Copied or searched, the office's names must read as they were typed.
  const QByteArray bytes = WithReadableText(pdf.data());
  // Written whole under a temporary name and synced with its folder before the
  // report is called saved; an earlier report of that name stays until then.
  QSaveFile file(fileName);
  QString error;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
      !WriteAll(file, bytes.constData(), bytes.size()))
    error = file.errorString();
  else
    CommitDurably(file, &error);
  if (!error.isEmpty())
    throw QuillonError(QStringLiteral("فایل گزارش نوشته نشد: %1 (%2)").arg(fileName, error));
}

QString QcPrintRefusal(const TQCList &rows) {
  return rows.isEmpty() ? QStringLiteral("اطلاعاتی برای چاپ وجود ندارد!") : QString();
}
