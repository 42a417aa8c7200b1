#include "CliArgs.h"
#include "CliCommands.h"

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
const char kUsage[] =
    "usage: quillon-cli audit [--office CODE] [--book 0045N] [--record-missing] [--json]";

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
  if (!a.error.isEmpty() || !a.positional.isEmpty()) {
    PrintError(a.error.isEmpty() ? QStringLiteral("unexpected argument: %1").arg(a.positional[0])
                                 : a.error);
    PrintError(QString::fromLatin1(kUsage));
    return 2;
  }
  TAuditOptions options;
  if (a.has("--office")) {
    QString refusal;
    options.code = a.officeCode("--office", &refusal);
    if (!refusal.isEmpty()) {
      PrintError(refusal);
      PrintError(QString::fromLatin1(kUsage));
      return 2;
    }
  }
  options.book = a.value("--book").trimmed();
  options.recordMissing = a.has("--record-missing");
  const bool json = a.has("--json");

  TdmNotary dm(ctx.keys);
  if (!OpenCatalogue(ctx, dm))
    return 1;
  if (!options.code.isEmpty()) {
    if (!dm.FindOffice(options.code)) {
      PrintError(OfficeNotInCatalogueText(options.code));
      return 1;
    }
  }

  // Progress only where somebody watches it: never into a file or a pipe.
  TAuditFeedback feedback;
  const bool terminal = OsUtils::IsTerminal(stderr);
  if (terminal)
    feedback.progress = [](int done, int total) {
      QTextStream err(stderr);
      err << QStringLiteral("\raudit: %1/%2 files").arg(done).arg(total) << Qt::flush;
    };
  const TAuditResult result = TFixityAudit(dm).Run(options, feedback);
  if (terminal)
    QTextStream(stderr) << '\n';
  if (!result.ok) {
    PrintError(QStringLiteral("خطای ناشناخته:\n") + result.error);
    return 1;
  }
  if (!options.book.isEmpty() && result.books == 0) {
    PrintError(BookNotInCatalogueText(options.book));
    return 1;
  }

  if (json) {
    QJsonArray findings;
    for (const TAuditFinding &finding : result.findings)
      findings.append(FindingJson(finding));
    const QJsonObject report{{"books", result.books},
                             {"files", result.files},
                             {"findings", result.FindingCount()},
                             {"failures", result.FailureCount()},
                             {"items", findings}};
    PrintLine(QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Indented)).trimmed());
  } else {
    for (const TAuditFinding &finding : result.findings)
      PrintLine(finding.Text());
    PrintLine(QStringLiteral("دفاتر بررسی شده: %1، فایلها: %2، موارد یافت شده: %3")
                  .arg(result.books)
                  .arg(result.files)
                  .arg(result.FindingCount()));
  }
  return result.FindingCount() > 0 ? 1 : 0;
}
