#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"

#include "catalogue/TBookJournal.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/QuillonError.h"
#include "packages/PackagePassword.h"
#include "packages/PackageReading.h"
#include "packages/TPackageVerifier.h"
#include "packages/TQcReport.h"

#include <QFileInfo>
#include <QJsonArray>

namespace {
int UsageError(const QString &problem) {
  PrintError(problem);
  PrintError(QStringLiteral(
      "usage: quillon-cli verify DIR --office CODE [--deep] [--json] [--report-pdf FILE]"));
  return 2;
}

void PrintReport(const TQcReport &report, const TVerifyResult &result) {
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
  QString books = QStringLiteral("تعداد دفاتر:\t%1").arg(report.rows().size());
  if (result.deep)
    books += QLatin1Char('\t') +
             TPackageDeepCheck::SummaryLine(result.pagesChecked(), result.pagesFailed());
  PrintLine(books);
  PrintLine(QStringLiteral("جمع:\t%1\t%2\t%3\t%4\t%5")
                .arg(sums[0])
                .arg(sums[1])
                .arg(sums[2])
                .arg(sums[3])
                .arg(sums[4]));
  if (const QString failed = TQcReport::FailedPackagesLine(result.failedCount()); !failed.isEmpty())
    PrintLine(failed);
}
QJsonObject RowJson(const TQC &row) {
  QJsonObject object;
  object[QStringLiteral("notary_code")] = row.key.code;
  object[QStringLiteral("notary_name")] = row.notary_name;
  object[QStringLiteral("person_name")] = row.person_name;
  object[QStringLiteral("nin")] = row.nin;
  object[QStringLiteral("book_no")] = row.key.number;
  object[QStringLiteral("book_type")] = row.key.type;
  object[QStringLiteral("book_duplicated")] = row.key.duplicate;
  object[QStringLiteral("row_count")] = row.row_count;
  object[QStringLiteral("good_count")] = row.good_count;
  object[QStringLiteral("notbad_count")] = row.notbad_count;
  object[QStringLiteral("bad_count")] = row.bad_count;
  object[QStringLiteral("missed_count")] = row.missed_count;
  return object;
}

QJsonObject PackageJson(const TPackageVerdict &verdict) {
  QJsonObject object;
  object[QStringLiteral("file")] = verdict.file;
  object[QStringLiteral("stem")] = verdict.stem;
  object[QStringLiteral("code")] = verdict.code;
  object[QStringLiteral("ok")] = verdict.ok();
  object[QStringLiteral("message")] = verdict.line;
  if (verdict.deepChecked) {
    object[QStringLiteral("pages_checked")] = verdict.pagesChecked;
    object[QStringLiteral("pages_failed")] = verdict.pagesFailed;
    QJsonArray failures;
    for (const TDeepFailure &failure : verdict.deepFailures)
      failures.append(QJsonObject{{QStringLiteral("file"), failure.file},
                                  {QStringLiteral("code"), failure.code},
                                  {QStringLiteral("message"), failure.detail}});
    object[QStringLiteral("failures")] = failures;
  }
  return object;
}

QJsonObject VerifyJson(const QString &folder, const QString &code, const TVerifyResult &result) {
  QJsonObject object;
  object[QStringLiteral("folder")] = folder;
  object[QStringLiteral("office")] = code;
  object[QStringLiteral("deep")] = result.deep;
  QJsonArray packages;
  for (const TPackageVerdict &verdict : result.verdicts)
    packages.append(PackageJson(verdict));
  object[QStringLiteral("packages")] = packages;
  QJsonArray rows;
  for (const TQC &row : result.rows)
    rows.append(RowJson(row));
  object[QStringLiteral("rows")] = rows;
  object[QStringLiteral("failed")] = result.failedCount();
  if (result.deep) {
    object[QStringLiteral("pages_checked")] = result.pagesChecked();
    object[QStringLiteral("pages_failed")] = result.pagesFailed();
  }
  return object;
}
} // namespace

int RunVerify(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a = CliArgs::Parse(args, {"--office", "--report-pdf"}, {"--deep", "--json"});
  if (!a.error.isEmpty())
    return UsageError(a.error);
  if (a.positional.size() != 1)
    return UsageError(QStringLiteral("give exactly one folder"));
  if (!a.has("--office"))
    return UsageError(QStringLiteral("missing option --office"));
  QString codeRefusal;
  const QString code = a.officeCode("--office", &codeRefusal);
  if (!codeRefusal.isEmpty())
    return UsageError(codeRefusal);

  const bool json = a.has("--json");
  TRunFeedback feedback;
  if (!json)
    feedback.log = PrintLine;
  TPackageVerifier verifier(code, ctx.keys);
  TPackageDeepCheck deep(ctx.keys);
  deep.LimitPageMemory(ctx.pageMemoryBudget);
  if (a.has("--deep"))
    verifier.SetDeepCheck(&deep);
  const TVerifyResult result = verifier.VerifyFolder(a.positional.first(), feedback);
  if (!result.anyPackage) {
    PrintError(NoPackagesMessage());
    if (json) {
      QJsonObject answer = VerifyJson(a.positional.first(), code, result);
      answer[QStringLiteral("message")] = NoPackagesMessage();
      PrintJson(answer);
    }
    return 1;
  }
  TQcReport report(result.rows);
  report.SetFailedPackages(result.failedCount());
  if (json)
    PrintJson(VerifyJson(a.positional.first(), code, result));
  else
    PrintReport(report, result);
  if (a.has("--report-pdf")) {
    const QString refusal = QcPrintRefusal(result.rows);
    if (!refusal.isEmpty()) {
      PrintError(refusal);
      return 1;
    }
    // The head of the office's history goes under the summary, when there is a catalogue
    // to read it from; one that cannot be opened is said so, and the report is saved
    // without it.
    if (QFileInfo::exists(ctx.paths.MAIN_DB_FN)) {
      TdmNotary dm(ctx.keys);
      if (dm.OpenDatabase(ctx.paths.MAIN_DB_FN, TdmNotary::Access::Exclusive))
        report.SetFooter(ChainHeadText(TBookJournal(dm).Head(code)));
      else
        PrintError(QStringLiteral("سر زنجیره تاریخچه دفترخانه در گزارش نیامد:\n") + dm.lastError());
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
