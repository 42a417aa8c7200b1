#include "CliCommands.h"

#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/Keys.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <map>

void PrintLine(const QString &text) {
  QTextStream out(stdout);
  out << text << '\n';
}

void PrintError(const QString &text) {
  QTextStream err(stderr);
  err << text << '\n';
}

bool OpenCatalogue(TdmNotary &dm) {
  if (dm.OpenDatabase(MAIN_DB_FN, TdmNotary::Access::Exclusive))
    return true;
  PrintError(QStringLiteral("خطای ناشناخته:\n") + dm.lastError());
  PrintError(QStringLiteral("امکان اجرای برنامه وجود ندارد!"));
  return false;
}

namespace {
void Usage() {
  PrintError(QStringLiteral(
      "usage: quillon-cli COMMAND [ARGS]\n"
      "commands:\n"
      "  office list\n"
      "  office add --code C --nin N --person P --folder F --books K [--name NAME]\n"
      "  check-image [--text-position 0|1|2] [--out DIR] [--hidden-text TEXT] FILE...\n"
      "  backup"));
}
} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  InitAppPaths(QCoreApplication::applicationDirPath());
  LoadKeysFrom(APP_PATH);

  QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) {
    Usage();
    return 2;
  }
  const std::map<QString, std::function<int(const QStringList &)>> commands = {
      {QStringLiteral("office"), RunOffice},
      {QStringLiteral("check-image"), RunCheckImage},
      {QStringLiteral("backup"), RunBackup},
  };
  const QString name = args.takeFirst();
  const auto it = commands.find(name);
  if (it == commands.end()) {
    PrintError(QStringLiteral("unknown command: %1").arg(name));
    Usage();
    return 2;
  }
  return it->second(args);
}
