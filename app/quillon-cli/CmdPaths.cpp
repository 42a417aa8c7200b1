#include "CliArgs.h"
#include "CliCommands.h"

#include "core/KavoGlobal.h"
#include "import/BatchProcessor.h"

#include <QDir>

// Shows where this copy keeps its data and finds its companions, so an office (or
// its support) can tell a portable copy from an installed one at a glance.
int RunPaths(const TCliContext &ctx, const QStringList &args) {
  if (!args.isEmpty())
    return UsageFailure(ctx, "paths", UnexpectedArgumentText(args.first()));
  const auto show = [](const char *name, const QString &path) {
    PrintLine(QLatin1String(name) + QStringLiteral(": ") + QDir::toNativeSeparators(path));
  };
  show("data", ctx.paths.DATA_PATH);
  show("catalogue", ctx.paths.MAIN_DB_FN);
  show("config", ctx.paths.INI_FN);
  show("backups", ctx.paths.DB_BACKUP_PATH);
  show("keys", ctx.paths.DATA_PATH + QStringLiteral("keys.ini"));
  show("manual", ctx.paths.HELP_FN);
  show("image processor", ImageProcessorPath(ctx.paths.APP_PATH));
  return kExitSound;
}
