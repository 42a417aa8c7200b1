#include "ui/PrintSetup.h"

#include "packages/TQcReport.h"

#include <QAction>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>

void UseDefaultPrinter(QPrinter &printer) {
  const QPrinterInfo standard = QPrinterInfo::defaultPrinter();
  if (!standard.isNull())
    printer.setPrinterName(standard.printerName());
}

void ShowWholeFirstPage(QPrintPreviewDialog &preview) {
  // The dialog's own "fit page" action keeps its tool buttons in step with the view.
  if (auto *fitPage = preview.findChild<QAction *>(QStringLiteral("fitPageAction")))
    fitPage->trigger();
  auto *view = preview.findChild<QPrintPreviewWidget *>();
  if (!view)
    return;
  view->setZoomMode(QPrintPreviewWidget::FitInView);
  // The pages exist only once the preview is drawn, when the dialog is first shown.
  QObject::connect(
      view, &QPrintPreviewWidget::previewChanged, view, [view] { view->setCurrentPage(1); },
      Qt::SingleShotConnection);
}

bool PrintsIntoPdfFile(const QPrinter &printer) {
  return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

void PrintQcReport(const TQcReport &report, QPrinter &printer) {
  if (PrintsIntoPdfFile(printer)) {
    report.SavePdf(printer.outputFileName());
    return;
  }
  QPainter painter(&printer);
  report.Draw(painter, printer);
}
