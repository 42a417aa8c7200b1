#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"
#include "CliProgress.h"

#include "core/KavoGlobal.h"
#include "core/QuillonError.h"
#include "packages/PackagePassword.h"
#include "packages/PackageReading.h"
#include "packages/TPackageVerifier.h"
#include "packages/TQcReport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace {
// Why a folder cannot be verified at all, or empty text when it can be listed.
QString UnreadableFolderText(const QString &folder) {
  const QFileInfo info(folder);
  const QString shown = QDir::toNativeSeparators(folder);
  if (!info.exists())
    return QStringLiteral("فولدر %1 وجود ندارد").arg(shown);
  if (!info.isDir())
    return QStringLiteral("%1 فولدر نیست").arg(shown);
  if (!info.isReadable() || !info.isExecutable())
    return QStringLiteral("فولدر %1 قابل خواندن نیست").arg(shown);
  return {};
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
    return UsageFailure(ctx, "verify", a.error);
  if (a.positional.size() != 1)
    return UsageFailure(ctx, "verify", QStringLiteral("یک فولدر بدهید"));
  if (!a.has("--office"))
    return UsageFailure(ctx, "verify", MissingOptionText("--office"));
  QString codeRefusal;
  const QString code = a.officeCode("--office", &codeRefusal);
  if (!codeRefusal.isEmpty())
    return UsageFailure(ctx, "verify", codeRefusal);
  const QString folder = a.positional.first();
  if (const QString unreadable = UnreadableFolderText(folder); !unreadable.isEmpty())
    return Fail(ctx, kExitCouldNotRun, unreadable);

  const bool json = ctx.json;
  TTerminalProgress progress;
  TRunFeedback feedback;
  if (!json)
    feedback.log = [&progress](const QString &line) {
      progress.Done();
      PrintLine(line);
    };
  feedback.progress = [&progress](const QString &file) {
    progress.Show(QStringLiteral("بررسی %1").arg(file));
  };
  feedback.pages = [&progress](const QString &stem, int done, int total) {
    progress.Show(QStringLiteral("بررسی %1: تصویر %2 از %3").arg(stem).arg(done).arg(total));
  };
  TPackageVerifier verifier(code, ctx.keys);
  TPackageDeepCheck deep(ctx.keys);
  deep.LimitPageMemory(ctx.pageMemoryBudget);
  if (a.has("--deep"))
    verifier.SetDeepCheck(&deep);
  const TVerifyResult result = verifier.VerifyFolder(folder, feedback);
  progress.Done();
  if (!result.anyPackage) {
    PrintError(NoPackagesMessage());
    if (json) {
      QJsonObject answer = VerifyJson(folder, code, result);
      answer[QStringLiteral("ok")] = false;
      answer[QStringLiteral("exit_code")] = int(kExitFindings);
      answer[QStringLiteral("message")] = NoPackagesMessage();
      PrintJson(answer);
    }
    return kExitFindings;
  }
  const int verdict = result.failedCount() > 0 ? kExitFindings : kExitSound;
  const TQcReport report(result.rows);
  // The report is written before the answer is given, so that the answer can tell of it.
  int exitCode = verdict;
  QString reportProblem;
  if (a.has("--report-pdf")) {
    reportProblem = QcPrintRefusal(result.rows);
    if (!reportProblem.isEmpty()) {
      exitCode = kExitFindings;
    } else {
      try {
        report.SavePdf(a.value("--report-pdf"));
      } catch (const QuillonError &e) {
        reportProblem = e.message();
        exitCode = kExitCouldNotRun;
      }
    }
  }
  if (json) {
    QJsonObject answer = VerifyJson(folder, code, result);
    answer[QStringLiteral("ok")] = exitCode == kExitSound;
    answer[QStringLiteral("exit_code")] = exitCode;
    if (!reportProblem.isEmpty())
      answer[QStringLiteral("message")] = reportProblem;
    PrintJson(answer);
  } else {
    PrintReport(report, result);
  }
  if (!reportProblem.isEmpty())
    PrintError(reportProblem);
  return exitCode;
}
