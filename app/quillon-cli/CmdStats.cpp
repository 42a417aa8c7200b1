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
  if (!a.error.isEmpty() || !a.has("--office") || !a.positional.isEmpty()) {
    PrintError(a.error.isEmpty() ? QStringLiteral("usage: quillon-cli stats --office CODE [--json]")
                                 : a.error);
    return 2;
  }
  QString refusal;
  const QString code = a.officeCode("--office", &refusal);
  if (!refusal.isEmpty()) {
    PrintError(refusal);
    return 2;
  }
  TdmNotary dm(ctx.keys);
  if (!OpenCatalogue(ctx, dm))
    return 1;
  if (!dm.FindOffice(code)) {
    PrintError(OfficeNotInCatalogueText(code));
    return 1;
  }
  if (a.has("--json")) {
    QJsonArray rows;
    for (const TExportBookList &book : dm.GetExportBookList(code, true))
      rows.append(BookJson(book));
    PrintJson(QJsonObject{{QStringLiteral("office"), code}, {QStringLiteral("rows"), rows}});
    return 0;
  }
  PrintLine(DashboardTitles().join(QLatin1Char('\t')));
  for (const QStringList &row : DashboardRows(dm.GetExportBookList(code, true)))
    PrintLine(row.join(QLatin1Char('\t')));
  return 0;
}
