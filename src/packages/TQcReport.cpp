#include "packages/TQcReport.h"

#include "core/QuillonError.h"
#include "core/SolarUtl.h"

#include <QFontDatabase>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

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
const QColor kGrey(0xD9, 0xD9, 0xD9);

QString ReportFamily() {
  const QStringList installed = QFontDatabase::families();
  for (const char *family : {"Tahoma", "Nazli", "Vazirmatn", "Noto Sans Arabic", "DejaVu Sans"})
    if (installed.contains(QLatin1String(family)))
      return QLatin1String(family);
  return QString();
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

QFont Font(const QString &family, double points, bool bold) {
  QFont font(family);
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
} // namespace

TQcReport::TQcReport(TQCList rows, QDate printDate)
    : m_rows(std::move(rows)), m_printDate(printDate) {}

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
  return {QString::number(index + 1),
          r.notary_code,
          r.person_name,
          r.nin,
          r.book_no,
          BookTypeLabel(r.book_type),
          r.book_duplicated,
          QString::number(r.row_count),
          QString::number(r.missed_count),
          QString::number(r.good_count),
          QString::number(r.notbad_count),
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
  const QString family = ReportFamily();
  p.setLayoutDirection(Qt::RightToLeft);
  p.setPen(QPen(Qt::black, 0.2 * g.unit));

  const QString date =
      QStringLiteral("  تاریخ چاپ:  ") + SolarDateText(m_printDate, QStringLiteral("/"), true);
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
    p.setFont(Font(family, 14, true));
    p.drawText(QRectF(0, 0, g.width, 10 * g.unit), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Quillon"));
    p.setFont(Font(family, 11, true));
    p.drawText(QRectF(0, 10 * g.unit, g.width, 9 * g.unit), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("گزارش کنترل کیفیت فایل های ارسال دفاتر اسناد رسمی"));
    p.setFont(Font(family, 9, false));
    p.drawText(QRectF(0, 2 * g.unit, 55 * g.unit, 7 * g.unit),
               Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, date);
    p.drawText(QRectF(35 * g.unit, 20 * g.unit, 25 * g.unit, 7 * g.unit),
               Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral(":نام دفترخانه"));
    p.drawText(QRectF(0, 20 * g.unit, 35 * g.unit, 7 * g.unit),
               Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter, officeName);

    double top = kHeaderMm * g.unit;
    GridLine(p, g, top, kColumnHeaderMm, true);
    p.setFont(Font(family, 7, true));
    const QStringList captions = ColumnCaptions();
    auto cells = g.cells(top, kColumnHeaderMm);
    for (int c = 0; c < captions.size(); ++c)
      p.drawText(cells[c].adjusted(g.unit / 2, 0, -g.unit / 2, 0),
                 Qt::AlignCenter | Qt::TextWordWrap, captions[c]);
    top += kColumnHeaderMm * g.unit;

    p.setFont(Font(family, 8, false));
    while (next < m_rows.size() && top + kRowMm * g.unit <= g.height) {
      GridLine(p, g, top, kRowMm, false);
      cells = g.cells(top, kRowMm);
      const QStringList values = DetailCells(next);
      for (int c = 0; c < values.size(); ++c)
        p.drawText(cells[c].adjusted(g.unit / 2, 0, -g.unit / 2, 0), Qt::AlignCenter, values[c]);
      top += kRowMm * g.unit;
      ++next;
    }
    if (next < m_rows.size() || top + kSummaryMm * g.unit > g.height)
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
    p.setFont(Font(family, 8, true));
    p.drawText(g.span(top, kSummaryMm, 0, 1), Qt::AlignCenter, QStringLiteral(":تعداد دفاتر"));
    cells = g.cells(top, kSummaryMm);
    p.drawText(cells[2], Qt::AlignCenter, QString::number(m_rows.size()));
    p.drawText(g.span(top, kSummaryMm, 5, 6), Qt::AlignCenter, QStringLiteral(":جمع"));
    for (int i = 0; i < 5; ++i)
      p.drawText(cells[7 + i], Qt::AlignCenter, QString::number(sums[i]));
    summaryDone = true;
  }
  return pages;
}

void TQcReport::SavePdf(const QString &fileName) const {
  QPdfWriter writer(fileName);
  writer.setResolution(300);
  writer.setTitle(QStringLiteral("QC"));
  SetUpPage(writer);
  QPainter painter;
  if (!painter.begin(&writer))
    throw QuillonError(QStringLiteral("%1: cannot be written").arg(fileName));
  Draw(painter, writer);
  if (!painter.end())
    throw QuillonError(QStringLiteral("%1: cannot be written").arg(fileName));
}

QString QcPrintRefusal(const TQCList &rows) {
  return rows.isEmpty() ? QStringLiteral("اطلاعاتی برای چاپ وجود ندارد!") : QString();
}
