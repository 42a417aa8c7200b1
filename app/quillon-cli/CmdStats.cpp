#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"

#include "catalogue/DashboardRows.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"

#include <QJsonArray>

#include <algorithm>

namespace {
QJsonObject BookJson(const TExportBookList &book) {
  QJsonObject object;
  object[QStringLiteral("book_no")] = book.key.number;
  object[QStringLiteral("book_type")] = book.key.type;
  object[QStringLiteral("book_duplicated")] = book.key.duplicate;
  object[QStringLiteral("page_count")] = book.page_count;
  object[QStringLiteral("miss_count")] = book.miss_count;
  object[QStringLiteral("good_count")] = book.good_count;
  object[QStringLiteral("notbad_count")] = book.notbad_count;
  object[QStringLiteral("bad_count")] = book.bad_count;
  object[QStringLiteral("exported")] = book.exported;
  return object;
}
} // namespace

int RunStats(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a = CliArgs::Parse(args, {"--office"}, {"--json"});
  if (!a.error.isEmpty())
    return UsageFailure(ctx, "stats", a.error);
  if (!a.has("--office"))
    return UsageFailure(ctx, "stats", MissingOptionText("--office"));
  if (!a.positional.isEmpty())
    return UsageFailure(ctx, "stats", UnexpectedArgumentText(a.positional.first()));
  QString refusal;
  const QString code = a.officeCode("--office", &refusal);
  if (!refusal.isEmpty())
    return UsageFailure(ctx, "stats", refusal);
  TdmNotary dm(ctx.keys);
  int exitCode = kExitSound;
  if (!OpenCatalogueOrFail(ctx, dm, &exitCode))
    return exitCode;
  if (!dm.FindOffice(code))
    return Fail(ctx, kExitFindings, OfficeNotInCatalogueText(code));
  if (ctx.json) {
    QJsonArray rows;
    for (const TExportBookList &book : dm.GetExportBookList(code, true))
      rows.append(BookJson(book));
    PrintJson(QJsonObject{{QStringLiteral("ok"), true},
                          {QStringLiteral("office"), code},
                          {QStringLiteral("rows"), rows}});
    return kExitSound;
  }
  PrintLine(DashboardTitles().join(QLatin1Char('\t')));
  for (const QStringList &row : DashboardRows(dm.GetExportBookList(code, true)))
    PrintLine(row.join(QLatin1Char('\t')));
  return kExitSound;
}
