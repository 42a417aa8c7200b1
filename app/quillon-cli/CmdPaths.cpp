#include "CliCommands.h"

#include "core/KavoGlobal.h"
#include "import/BatchProcessor.h"

#include <QDir>

// Shows where this copy keeps its data and finds its companions, so an office (or
// its support) can tell a portable copy from an installed one at a glance.
int RunPaths(const QStringList &args) {
  if (!args.isEmpty()) {
    PrintError(QStringLiteral("usage: quillon-cli paths"));
    return 2;
  }
  const auto show = [](const char *name, const QString &path) {
    PrintLine(QLatin1String(name) + QStringLiteral(": ") + QDir::toNativeSeparators(path));
  };
  show("data", DATA_PATH);
  show("catalogue", MAIN_DB_FN);
  show("config", INI_FN);
  show("backups", DB_BACKUP_PATH);
  show("keys", DATA_PATH + QStringLiteral("keys.ini"));
  show("manual", HELP_FN);
  show("image processor", ImageProcessorPath(APP_PATH));
  return 0;
}
