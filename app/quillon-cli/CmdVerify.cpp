#include "CliArgs.h"
#include "CliCommands.h"

#include "core/KavoGlobal.h"
#include "core/QuillonError.h"
#include "packages/PackagePassword.h"
#include "packages/PackageReading.h"
#include "packages/TPackageVerifier.h"
#include "packages/TQcReport.h"

namespace {
int UsageError(const QString &problem) {
  PrintError(problem);
  PrintError(QStringLiteral("usage: quillon-cli verify DIR --office CODE [--report-pdf FILE]"));
  return 2;
}

void PrintReport(const TQcReport &report) {
  PrintLine(TQcReport::ColumnCaptions().join(QLatin1Char('\t')));
  int sums[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < report.rows().size(); ++i) {
    PrintLine(report.DetailCells(i).join(QLatin1Char('\t')));
    const TQC &r = report.rows()[i];
    sums[0] += r.row_count;
    sums[1] += r.missed_count;
    sums[2] += r.good_count;
    sums[3] += r.notbad_count;
    sums[4] += r.bad_count;
  }
  PrintLine(QStringLiteral("تعداد دفاتر:\t%1").arg(report.rows().size()));
  PrintLine(QStringLiteral("جمع:\t%1\t%2\t%3\t%4\t%5")
                .arg(sums[0])
                .arg(sums[1])
                .arg(sums[2])
                .arg(sums[3])
                .arg(sums[4]));
}
} // namespace

int RunVerify(const QStringList &args) {
  const CliArgs a = CliArgs::Parse(args, {"--office", "--report-pdf"}, {});
  if (!a.error.isEmpty())
    return UsageError(a.error);
  if (a.positional.size() != 1)
    return UsageError(QStringLiteral("give exactly one folder"));
  if (!a.has("--office"))
    return UsageError(QStringLiteral("missing option --office"));
  const QString code = LeadingZeros(a.value("--office").trimmed(), 5);
  if (!IsOfficeCode(code))
    return UsageError(QStringLiteral("the office code must be five digits"));

  TRunFeedback feedback;
  feedback.log = PrintLine;
  const TVerifyResult result = TPackageVerifier(code).VerifyFolder(a.positional.first(), feedback);
  if (!result.anyPackage) {
    PrintError(NoPackagesMessage());
    return 1;
  }
  const TQcReport report(result.rows);
  PrintReport(report);
  if (a.has("--report-pdf")) {
    const QString refusal = QcPrintRefusal(result.rows);
    if (!refusal.isEmpty()) {
      PrintError(refusal);
      return 1;
    }
    try {
      report.SavePdf(a.value("--report-pdf"));
    } catch (const QuillonError &e) {
      PrintError(e.message());
      return 1;
    }
  }
  return result.failedCount() > 0 ? 1 : 0;
}
