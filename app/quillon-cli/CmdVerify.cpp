#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"
#include "CliProgress.h"
#include "VerifyRecord.h"

#include "catalogue/TBookJournal.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/OsUtils.h"
#include "core/QuillonError.h"
#include "packages/PackagePassword.h"
#include "packages/PackageReading.h"
#include "packages/TPackageVerifier.h"
#include "packages/TQcReport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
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
  if (const QString failed = TQcReport::FailedPackagesLine(result.failedCount()); !failed.isEmpty())
    PrintLine(failed);
}

QJsonObject VerifyJson(const QJsonObject &header, const TVerifyResult &result,
                       const QMap<QString, TFileDigest> &digests) {
  QJsonObject object = header;
  object[QStringLiteral("ended_at")] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  QJsonArray packages;
  for (const TPackageVerdict &verdict : result.verdicts)
    packages.append(PackageRecord(verdict, digests.value(verdict.file)));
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

// The processors a run may use: --threads, else what a scheduler allotted the job
// (SLURM_CPUS_PER_TASK, else the process's CPU mask).
bool ThreadCount(const CliArgs &a, int *threads) {
  const QString given =
      a.has("--threads") ? a.value("--threads") : qEnvironmentVariable("SLURM_CPUS_PER_TASK");
  if (given.isEmpty()) {
    *threads = OsUtils::AllowedProcessorCount(); // the CPU mask, when a scheduler set one
    return true;
  }
  bool ok = false;
  *threads = given.toInt(&ok);
  return ok && *threads > 0;
}
} // namespace

int RunVerify(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a =
      CliArgs::Parse(args, {"--office", "--report-pdf", "--output", "--threads", "--keys"},
                     {"--deep", "--json", "--resume"});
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
  int threads = 0;
  if (!ThreadCount(a, &threads))
    return UsageFailure(ctx, "verify", QStringLiteral("--threads عددی بزرگتر از صفر می گیرد"));
  if (a.has("--resume") && !a.has("--output"))
    return UsageFailure(ctx, "verify", QStringLiteral("--resume با --output به کار می رود"));
  const QString folder = a.positional.first();
  if (const QString unreadable = UnreadableFolderText(folder); !unreadable.isEmpty())
    return Fail(ctx, kExitCouldNotRun, unreadable);
  // A job on a cluster brings its keys along instead of a data folder in every home.
  TKeys keys = ctx.keys;
  if (a.has("--keys")) {
    if (!QFileInfo(a.value("--keys")).isFile())
      return Fail(ctx, kExitCouldNotRun,
                  QStringLiteral("فایل کلیدها %1 وجود ندارد")
                      .arg(QDir::toNativeSeparators(a.value("--keys"))));
    keys = TKeys::Load(a.value("--keys"));
  }
  const QJsonObject header = RunHeader(folder, code, a.has("--deep"), keys);

  // --output keeps a line per package as it is judged; --resume passes over the
  // packages it already judged, unchanged since (same size and SHA-256).
  QMap<QString, TFileDigest> digests;
  const QMap<QString, TFileDigest> judged =
      a.has("--resume") ? TVerifyLog::Judged(a.value("--output")) : QMap<QString, TFileDigest>();
  TVerifyLog log;
  QString logError;
  if (a.has("--output")) {
    const QString output = a.value("--output");
    // A file of another kind under the name given is the user's, never written over.
    if (QFileInfo(output).size() > 0 && !TVerifyLog::IsRecord(output))
      return Fail(ctx, kExitCouldNotRun,
                  QStringLiteral("فایل %1 از قبل هست و نتیجه بررسی این برنامه نیست؛ نام دیگری "
                                 "به --output بدهید")
                      .arg(QDir::toNativeSeparators(output)));
    if (!a.has("--resume"))
      QFile::remove(output);
    QJsonObject run = header;
    run[QStringLiteral("type")] = QStringLiteral("run");
    if (!log.Open(a.value("--output"), &logError) || !log.Append(run, &logError))
      return Fail(ctx, kExitCouldNotRun, logError);
  }
  int resumed = 0;
  TVerifyHooks hooks;
  hooks.skip = [&](const QString &file) {
    if (!judged.contains(file))
      return false;
    const TFileDigest now = DigestFile(QDir(folder).filePath(file));
    digests.insert(file, now);
    const TFileDigest &before = judged[file];
    const bool same = now.read && now.size == before.size && now.sha256 == before.sha256;
    resumed += same ? 1 : 0;
    return same;
  };
  hooks.judged = [&](const TPackageVerdict &verdict, const TQC *row) {
    if (!digests.contains(verdict.file))
      digests.insert(verdict.file, DigestFile(QDir(folder).filePath(verdict.file)));
    if (!log.isOpen() || !logError.isEmpty())
      return;
    QJsonObject line = PackageRecord(verdict, digests.value(verdict.file));
    line[QStringLiteral("type")] = QStringLiteral("package");
    if (row)
      line[QStringLiteral("row")] = RowJson(*row);
    line[QStringLiteral("judged_at")] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    log.Append(line, &logError);
  };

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
  TPackageVerifier verifier(code, keys);
  TPackageDeepCheck deep(keys, threads);
  deep.LimitPageMemory(ctx.pageMemoryBudget);
  if (a.has("--deep"))
    verifier.SetDeepCheck(&deep);
  const TVerifyResult result = verifier.VerifyFolder(folder, feedback, hooks);
  progress.Done();
  if (log.isOpen() && logError.isEmpty()) {
    QJsonObject end{{"type", "end"},
                    {"ended_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                    {"judged", int(result.verdicts.size())},
                    {"resumed", resumed},
                    {"failed", result.failedCount()}};
    log.Append(end, &logError);
  }
  if (!logError.isEmpty())
    return Fail(ctx, kExitCouldNotRun, logError);
  if (resumed > 0 && !json)
    PrintLine(
        QStringLiteral("%1 فایل ارسال که پیش از این بررسی شده بود دوباره خوانده نشد").arg(resumed));
  if (!result.anyPackage) {
    PrintError(NoPackagesMessage());
    if (json) {
      QJsonObject answer = VerifyJson(header, result, digests);
      answer[QStringLiteral("ok")] = false;
      answer[QStringLiteral("exit_code")] = int(kExitFindings);
      answer[QStringLiteral("message")] = NoPackagesMessage();
      PrintJson(answer);
    }
    return kExitFindings;
  }
  const int verdict = result.failedCount() > 0 ? kExitFindings : kExitSound;
  TQcReport report(result.rows);
  report.SetFailedPackages(result.failedCount());
  // The report is written before the answer is given, so that the answer can tell of it.
  int exitCode = verdict;
  QString reportProblem;
  if (a.has("--report-pdf")) {
    reportProblem = QcPrintRefusal(result.rows);
    if (!reportProblem.isEmpty()) {
      exitCode = kExitFindings;
    } else {
      // The head of the office's history goes under the summary, when there is a
      // catalogue to read it from; one that cannot be opened is said so, and the report
      // is saved without it.
      if (QFileInfo::exists(ctx.paths.MAIN_DB_FN)) {
        TdmNotary dm(ctx.keys);
        if (dm.OpenDatabase(ctx.paths.MAIN_DB_FN, TdmNotary::Access::Exclusive))
          report.SetFooter(ChainHeadText(TBookJournal(dm).Head(code)));
        else
          PrintError(QStringLiteral("سر زنجیره تاریخچه دفترخانه در گزارش نیامد:\n") +
                     dm.lastError());
      }
      try {
        report.SavePdf(a.value("--report-pdf"));
      } catch (const QuillonError &e) {
        reportProblem = e.message();
        exitCode = kExitCouldNotRun;
      }
    }
  }
  if (json) {
    QJsonObject answer = VerifyJson(header, result, digests);
    answer[QStringLiteral("resumed")] = resumed;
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
