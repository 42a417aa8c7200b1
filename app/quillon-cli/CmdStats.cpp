#include "CliArgs.h"
#include "CliCommands.h"

#include "catalogue/DashboardRows.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"

int RunStats(const QStringList &args) {
  const CliArgs a = CliArgs::Parse(args, {"--office"}, {});
  if (!a.error.isEmpty() || !a.has("--office") || !a.positional.isEmpty()) {
    PrintError(a.error.isEmpty() ? QStringLiteral("usage: quillon-cli stats --office CODE")
                                 : a.error);
    return 2;
  }
  TdmNotary dm;
  if (!OpenCatalogue(dm))
    return 1;
  const QString code = LeadingZeros(a.value("--office"), 5);
  PrintLine(DashboardTitles().join(QLatin1Char('\t')));
  for (const QStringList &row : DashboardRows(dm.GetExportBookList(code, true)))
    PrintLine(row.join(QLatin1Char('\t')));
  return 0;
}
