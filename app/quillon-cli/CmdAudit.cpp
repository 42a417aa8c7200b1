#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"
#include "CliProgress.h"

#include "catalogue/TFixityAudit.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/OsUtils.h"
#include "packages/PackagePassword.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

namespace {
constexpr char kCommand[] = "audit";

QJsonObject FindingJson(const TAuditFinding &finding) {
  return {{"office", finding.book.code},
          {"book", finding.book.FolderName()},
          {"kind", finding.KindName()},
          {"file", finding.file},
          {"text", finding.Text()}};
}
} // namespace

int RunAudit(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a = CliArgs::Parse(args, {"--office", "--book"}, {"--record-missing", "--json"});
  if (!a.error.isEmpty() || !a.positional.isEmpty())
    return UsageFailure(ctx, kCommand,
                        a.error.isEmpty() ? UnexpectedArgumentText(a.positional[0]) : a.error);
  TAuditOptions options;
  if (a.has("--office")) {
    QString refusal;
    options.code = a.officeCode("--office", &refusal);
    if (!refusal.isEmpty())
      return UsageFailure(ctx, kCommand, refusal);
  }
  options.book = a.value("--book").trimmed();
  options.recordMissing = a.has("--record-missing");
  const bool json = ctx.json;

  TdmNotary dm(ctx.keys);
  int exitCode = kExitSound;
  if (!OpenCatalogueOrFail(ctx, dm, &exitCode))
    return exitCode;
  if (!options.code.isEmpty() && !dm.FindOffice(options.code))
    return Fail(ctx, kExitFindings, OfficeNotInCatalogueText(options.code));

  // Progress only where somebody watches it: never into a file or a pipe.
  TAuditFeedback feedback;
  TTerminalProgress progress;
  feedback.progress = [&progress](int done, int total) {
    progress.Show(QStringLiteral("بازرسی: %1 از %2 فایل").arg(done).arg(total));
  };
  const TAuditResult result = TFixityAudit(dm).Run(options, feedback);
  progress.Done();
  if (!result.ok)
    return Fail(ctx, kExitCouldNotRun, QStringLiteral("خطای ناشناخته:\n") + result.error);
  if (!options.book.isEmpty() && result.books == 0)
    return Fail(ctx, kExitFindings, BookNotInCatalogueText(options.book));

  if (json) {
    QJsonArray findings;
    for (const TAuditFinding &finding : result.findings)
      findings.append(FindingJson(finding));
    const QJsonObject report{{"ok", result.FindingCount() == 0},
                             {"exit_code", result.FindingCount() > 0 ? 1 : 0},
                             {"books", result.books},
                             {"files", result.files},
                             {"findings", result.FindingCount()},
                             {"failures", result.FailureCount()},
                             {"items", findings}};
    PrintJson(report);
  } else {
    for (const TAuditFinding &finding : result.findings)
      PrintLine(finding.Text());
    PrintLine(QStringLiteral("دفاتر بررسی شده: %1، فایلها: %2، موارد یافت شده: %3")
                  .arg(result.books)
                  .arg(result.files)
                  .arg(result.FindingCount()));
  }
  return result.FindingCount() > 0 ? kExitFindings : kExitSound;
}
