#include "CliCommands.h"

#include "catalogue/CatalogueBackup.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"

#include <QDir>

int RunBackup(const TCliContext &ctx, const QStringList &args) {
  if (!args.isEmpty()) {
    PrintError(QStringLiteral("usage: quillon-cli backup"));
    return 2;
  }
  TdmNotary dm(ctx.keys);
  if (!OpenCatalogue(ctx, dm))
    return 1;
  CatalogueBackup backup(dm, ctx.paths.DATA_PATH, ctx.paths.DB_BACKUP_PATH,
                         TdmNotary::Access::Exclusive);
  const CatalogueBackup::Result result = backup.MakeBackup();
  if (!result.ok) {
    PrintError(QStringLiteral("در تهیه پشتیبان خطای زیر به وجود آمد:\n") + result.error);
    return 1;
  }
  PrintLine(QDir::toNativeSeparators(result.fileName));
  return 0;
}
