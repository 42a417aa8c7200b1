#include "CliCommands.h"

#include "catalogue/TdmNotary.h"
#include "core/DataFolder.h"
#include "core/Keys.h"
#include "core/QuillonError.h"
#include "imaging/PageBudget.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

void PrintLine(const QString &text) {
  QTextStream out(stdout);
  out << text << '\n';
}

void PrintError(const QString &text) {
  QTextStream err(stderr);
  err << text << '\n';
}

bool OpenCatalogue(const TCliContext &ctx, TdmNotary &dm) {
  if (dm.OpenDatabase(ctx.paths.MAIN_DB_FN, TdmNotary::Access::Exclusive))
    return true;
  PrintError(QString(dm.lastError()).replace(QLatin1Char('\r'), QLatin1Char('\n')));
  PrintError(QStringLiteral("امکان اجرای برنامه وجود ندارد!"));
  return false;
}

QString OfficeNotInCatalogueText(const QString &code) {
  return QStringLiteral("دفترخانه با کد %1 در فایل اطلاعات برنامه تعریف نشده است!").arg(code);
}

QString BookNotInCatalogueText(const QString &book) {
  return QStringLiteral("دفتر %1 در فایل اطلاعات برنامه ثبت نشده است!").arg(book);
}

namespace {
void Usage() {
  PrintError(QStringLiteral(
      "usage: quillon-cli COMMAND [ARGS]\n"
      "commands:\n"
      "  office list\n"
      "  office add --code C --nin N --person P --folder F --books K [--name NAME]\n"
      "  check-image [--text-position 0|1|2] [--out DIR] [--hidden-text TEXT] [--json] FILE...\n"
      "  backup\n"
      "  stats --office CODE [--json]\n"
      "  import --office CODE --book NUMBER --type N|F|Z|A|O|E [--duplicate] --folder DIR\n"
      "         [--no-seal-page] [--double-sided] [--missed 2,3,...] [--text-position 0|1|2]\n"
      "         [--sort name|digits|date] [--leftover delete|overwrite] [--head-confirms] "
      "[--json]\n"
      "         pages are sorted by file name unless --sort says otherwise; leftover folders\n"
      "         of the book are refused unless --leftover says what to do with them; without\n"
      "         --head-confirms the pages are processed and summarised but not recorded\n"
      "  export --office CODE (--all-unexported | --book 0045N ...) --to DIR --head-confirms\n"
      "         [--overwrite]   a package already in DIR is replaced only with --overwrite\n"
      "  verify DIR --office CODE [--deep] [--json] [--report-pdf FILE]\n"
      "  edit-packages DIR --code C --name NAME --person NAME --yes\n"
      "  paths\n"
      "  audit [--office CODE] [--book 0045N] [--record-missing] [--json]\n"
      "         checks the archived files of the recorded books against the values stored\n"
      "         when they were recorded; exits 1 on any finding\n"
      "  history --office CODE [--book 0045N] [--json]\n"
      "         the events of the office's books, newest first, and the head of its\n"
      "         history's chain; exits 1 when the chain does not hold"));
}
} // namespace

namespace {
int Run(int argc, char *argv[]) {
  // The QC report of verify draws text, which needs the font database of a GUI
  // application; no window is ever shown, so the offscreen platform serves.
  const bool drawsReport = argc > 1 && qstrcmp(argv[1], "verify") == 0;
  if (drawsReport && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QCoreApplication> app;
  if (drawsReport)
    app = std::make_unique<QGuiApplication>(argc, argv);
  else
    app = std::make_unique<QCoreApplication>(argc, argv);
  const QString appDir = QCoreApplication::applicationDirPath();
  TCliContext context;
  context.paths = TAppPaths::For(appDir, DataFolderInUse(appDir));
  context.keys = TKeys::LoadFrom(context.paths.DATA_PATH);
  context.pageMemoryBudget = ReadPageMemoryBudget(context.paths.INI_FN);

  QStringList args = app->arguments().mid(1);
  if (args.isEmpty()) {
    Usage();
    return 2;
  }
  const std::map<QString, std::function<int(const TCliContext &, const QStringList &)>> commands = {
      {QStringLiteral("office"), RunOffice},   {QStringLiteral("check-image"), RunCheckImage},
      {QStringLiteral("backup"), RunBackup},   {QStringLiteral("stats"), RunStats},
      {QStringLiteral("import"), RunImport},   {QStringLiteral("export"), RunExport},
      {QStringLiteral("verify"), RunVerify},   {QStringLiteral("edit-packages"), RunEditPackages},
      {QStringLiteral("paths"), RunPaths},     {QStringLiteral("audit"), RunAudit},
      {QStringLiteral("history"), RunHistory},
  };
  const QString name = args.takeFirst();
  const auto it = commands.find(name);
  if (it == commands.end()) {
    PrintError(QStringLiteral("unknown command: %1").arg(name));
    Usage();
    return 2;
  }
  // paths still says where keys.ini lies.
  if (const QString refusal = TKeys::FileRefusal(context.paths.DATA_PATH);
      !refusal.isEmpty() && name != QLatin1String("paths")) {
    PrintError(QString(refusal).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    return 1;
  }
  return it->second(context, args);
}
} // namespace

int main(int argc, char *argv[]) {
  // Whatever a subcommand did not handle still ends with a message and an exit code.
  try {
    return Run(argc, argv);
  } catch (...) {
    PrintError(EscapedErrorText(std::current_exception()));
    return kEscapedErrorExit;
  }
}
