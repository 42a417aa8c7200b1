#include "CliCommands.h"
#include "CliHelp.h"
#include "CliJson.h"

#include "catalogue/TdmNotary.h"
#include "core/DataFolder.h"
#include "core/KavoGlobal.h"
#include "core/Keys.h"
#include "core/QuillonError.h"
#include "imaging/PageBudget.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

// The stream lives for one call, and its destructor flushes the text to stdout, so lines keep
// their order with other output to the same FILE.
void PrintLine(const QString &text) {
  QTextStream out(stdout);
  out << text << '\n';
}

void PrintError(const QString &text) {
  QTextStream err(stderr);
  err << text << '\n';
}

int Fail(const TCliContext &ctx, int exitCode, const QString &message) {
  PrintError(message);
  if (ctx.json)
    PrintJson(QJsonObject{{QStringLiteral("ok"), false},
                          {QStringLiteral("exit_code"), exitCode},
                          {QStringLiteral("message"), message}});
  return exitCode;
}

int UsageFailure(const TCliContext &ctx, const QString &command, const QString &problem) {
  PrintError(problem);
  PrintError(CommandUsage(command));
  if (ctx.json)
    PrintJson(QJsonObject{{QStringLiteral("ok"), false},
                          {QStringLiteral("exit_code"), kExitUsage},
                          {QStringLiteral("message"), problem}});
  return kExitUsage;
}

bool OpenCatalogue(const TCliContext &ctx, TdmNotary &dm, QString *reason) {
  if (dm.OpenDatabase(ctx.paths.MAIN_DB_FN, TdmNotary::Access::Exclusive))
    return true;
  // The catalogue's own words: a refusal says what to do, another error its reason.
  *reason = QString(dm.lastError()).replace(QLatin1Char('\r'), QLatin1Char('\n')) +
            QStringLiteral("\nامکان اجرای برنامه وجود ندارد!");
  return false;
}

bool OpenCatalogueOrFail(const TCliContext &ctx, TdmNotary &dm, int *exitCode) {
  QString reason;
  if (OpenCatalogue(ctx, dm, &reason))
    return true;
  *exitCode = Fail(ctx, kExitCouldNotRun, reason);
  return false;
}

namespace {
// Qt's own warnings (a missing XDG_RUNTIME_DIR, fonts of the offscreen platform)
// are English and no business of the operator's; only a fatal one is told.
void QuietQt(QtMsgType type, const QMessageLogContext &, const QString &message) {
  if (type == QtFatalMsg)
    PrintError(message);
}

bool IsHelpWord(const QString &word) {
  return word == QLatin1String("--help") || word == QLatin1String("-h");
}

int Run(int argc, char *argv[]) {
  qInstallMessageHandler(QuietQt);
  // The QC report of verify draws text, which needs the font database of a GUI
  // application; no window is ever shown, so the offscreen platform serves.
  const bool drawsReport =
      argc > 1 && (qstrcmp(argv[1], "verify") == 0 || qstrcmp(argv[1], "qc-merge") == 0);
  if (drawsReport && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QCoreApplication> app;
  if (drawsReport)
    app = std::make_unique<QGuiApplication>(argc, argv);
  else
    app = std::make_unique<QCoreApplication>(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quillon-cli"));
  QCoreApplication::setApplicationVersion(GetAppVersion());

  QStringList args = app->arguments().mid(1);
  TCliContext context;
  context.json = args.contains(QLatin1String("--json"));
  if (args.isEmpty()) {
    PrintError(GeneralHelp());
    return kExitUsage;
  }
  // Help and the version touch no data folder.
  const QString name = args.takeFirst();
  if (IsHelpWord(name) || (name == QLatin1String("help") && args.isEmpty())) {
    PrintLine(GeneralHelp());
    return kExitSound;
  }
  if (name == QLatin1String("--version")) {
    PrintLine(QStringLiteral("quillon-cli ") + GetAppVersion());
    return kExitSound;
  }
  if (name == QLatin1String("help")) {
    const QString help = CommandHelp(args.first());
    if (help.isEmpty()) {
      PrintError(QStringLiteral("فرمان ناشناخته: %1").arg(args.first()));
      return kExitUsage;
    }
    PrintLine(help);
    return kExitSound;
  }
  const std::map<QString, std::function<int(const TCliContext &, const QStringList &)>> commands = {
      {QStringLiteral("office"), RunOffice},    {QStringLiteral("check-image"), RunCheckImage},
      {QStringLiteral("backup"), RunBackup},    {QStringLiteral("stats"), RunStats},
      {QStringLiteral("import"), RunImport},    {QStringLiteral("export"), RunExport},
      {QStringLiteral("verify"), RunVerify},    {QStringLiteral("edit-packages"), RunEditPackages},
      {QStringLiteral("paths"), RunPaths},      {QStringLiteral("audit"), RunAudit},
      {QStringLiteral("qc-merge"), RunQcMerge}, {QStringLiteral("history"), RunHistory},
  };
  const auto it = commands.find(name);
  if (it == commands.end()) {
    PrintError(QStringLiteral("فرمان ناشناخته: %1").arg(name));
    PrintError(GeneralHelp());
    return kExitUsage;
  }
  if (std::any_of(args.begin(), args.end(), IsHelpWord)) {
    PrintLine(CommandHelp(name));
    return kExitSound;
  }
  const QString appDir = QCoreApplication::applicationDirPath();
  context.paths = TAppPaths::For(appDir, DataFolderInUse(appDir));
  // paths still says where keys.ini lies.
  if (const QString refusal = TKeys::FileRefusal(context.paths.DATA_PATH);
      !refusal.isEmpty() && name != QLatin1String("paths"))
    return Fail(context, kExitCouldNotRun,
                QString(refusal).replace(QLatin1Char('\r'), QLatin1Char('\n')));
  context.keys = TKeys::LoadFrom(context.paths.DATA_PATH);
  context.pageMemoryBudget = ReadPageMemoryBudget(context.paths.INI_FN);
  return it->second(context, args);
}
} // namespace

int main(int argc, char *argv[]) {
  // Whatever a subcommand did not handle still ends with a message and an exit code.
  try {
    return Run(argc, argv);
  } catch (...) {
    PrintError(EscapedErrorText(std::current_exception()));
    return kExitUnexpected;
  }
}
