#include "CliArgs.h"
#include "CliCommands.h"

#include "catalogue/CatalogueBackup.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"

#include <QDir>

int RunBackup(const TCliContext &ctx, const QStringList &args) {
  if (!args.isEmpty())
    return UsageFailure(ctx, "backup", UnexpectedArgumentText(args.first()));
  TdmNotary dm(ctx.keys);
  int exitCode = kExitSound;
  if (!OpenCatalogueOrFail(ctx, dm, &exitCode))
    return exitCode;
  CatalogueBackup backup(dm, ctx.paths.DATA_PATH, ctx.paths.DB_BACKUP_PATH,
                         TdmNotary::Access::Exclusive);
  const CatalogueBackup::Result result = backup.MakeBackup();
  if (!result.ok)
    return Fail(ctx, kExitCouldNotRun,
                QStringLiteral("در تهیه پشتیبان خطای زیر به وجود آمد:\n") + result.error);
  PrintLine(QDir::toNativeSeparators(result.fileName));
  return kExitSound;
}
