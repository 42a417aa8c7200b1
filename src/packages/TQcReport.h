#pragma once

#include "packages/TQC.h"

#include <QDate>
#include <QString>
#include <QStringList>

class QPainter;
class QPagedPaintDevice;

// The QC report: A4 portrait, 10 mm margins, right to left; on every page a
// header and the grey column header, then one line per row, and a grey summary
// after the last row. Drawn with QPainter so that printers, the print preview
// and PDF files share one drawing.
class TQcReport {
public:
  explicit TQcReport(TQCList rows, QDate printDate = QDate::currentDate());

  // Sets A4 portrait and the margins on device; call before painting starts.
  static void SetUpPage(QPagedPaintDevice &device);
  // Draws every page; device receives newPage between pages. Returns the page count.
  int Draw(QPainter &painter, QPagedPaintDevice &device) const;
  // Writes the report as a PDF file; throws QuillonError when it cannot.
  void SavePdf(const QString &fileName) const;

  // A line printed under the summary of the last page: the head of the office's
  // history, so that what the report was printed with stays on the paper.
  void SetFooter(const QString &line) { m_footer = line; }
  // The packages of the verified folder that failed their check and so have no row: the
  // report says how many, below its summary, rather than leave them out silently.
  void SetFailedPackages(int count) { m_failedPackages = count; }
  // The line that says so; empty when none failed.
  static QString FailedPackagesLine(int count);

  static QString BookTypeLabel(const QString &letter);
  static QStringList ColumnCaptions();
  // The cells of one detail line, right-most column first.
  QStringList DetailCells(int index) const;
  const TQCList &rows() const { return m_rows; }

private:
  TQCList m_rows;
  QDate m_printDate;
  QString m_footer;
  int m_failedPackages = 0;
};

// The refusal of printing without rows, empty when there is something to print.
QString QcPrintRefusal(const TQCList &rows);
