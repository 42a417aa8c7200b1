#include "CliArgs.h"
#include "CliCommands.h"

#include "catalogue/NotaryValidation.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"

namespace {
int List(const TCliContext &ctx) {
  TdmNotary dm(ctx.keys);
  if (!OpenCatalogue(ctx, dm))
    return 1;
  PrintLine(QStringLiteral("code\tname\tnin\tperson\tbooks\tfolder"));
  for (const TOffice &row : dm.ListNotaries())
    PrintLine(QStringList{row.code, row.notary_name, row.nin, row.person_name,
                          QString::number(row.book_count), row.save_path}
                  .join(QLatin1Char('\t')));
  return 0;
}

int Add(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a =
      CliArgs::Parse(args, {"--code", "--nin", "--person", "--folder", "--books", "--name"}, {});
  QString usage = a.error;
  for (const char *required : {"--code", "--nin", "--person", "--folder", "--books"})
    if (usage.isEmpty() && !a.has(QLatin1String(required)))
      usage = QStringLiteral("missing option %1").arg(QLatin1String(required));
  if (usage.isEmpty() && !a.positional.isEmpty())
    usage = QStringLiteral("unexpected argument: %1").arg(a.positional.first());
  if (!usage.isEmpty()) {
    PrintError(usage);
    PrintError(QStringLiteral("usage: quillon-cli office add --code C --nin N --person P "
                              "--folder F --books K [--name NAME]"));
    return 2;
  }
  TNotaryEntry entry;
  entry.code = a.value("--code");
  entry.notaryName = a.value("--name");
  entry.nin = a.value("--nin");
  entry.person = a.value("--person");
  entry.folder = a.value("--folder");
  entry.bookCountText = a.value("--books");
  if (const QString refusal = OfficeCodeRefusal(entry.code); !refusal.isEmpty()) {
    PrintError(refusal);
    return 2;
  }
  const QString format = NotaryEntryFormatProblem(entry);
  if (!format.isEmpty()) {
    PrintError(format);
    return 2;
  }
  // A relative folder is taken from the current folder, so it is judged as it will be stored.
  const QString refusal = ValidateNotaryEntry(entry.normalised(), NotaryCheck::WithNationalId);
  if (!refusal.isEmpty()) {
    PrintError(refusal);
    return 1;
  }
  TdmNotary dm(ctx.keys);
  if (!OpenCatalogue(ctx, dm))
    return 1;
  const TNotaryEntry n = entry.normalised();
  QString error;
  if (!dm.CreateNotary(n.code, n.nin, n.person, n.folder, n.bookCount(), n.notaryName, &error)) {
    PrintError(error);
    return 1;
  }
  PrintLine(n.code);
  return 0;
}
} // namespace

int RunOffice(const TCliContext &ctx, const QStringList &args) {
  if (args.value(0) == QLatin1String("list") && args.size() == 1)
    return List(ctx);
  if (args.value(0) == QLatin1String("add"))
    return Add(ctx, args.mid(1));
  PrintError(QStringLiteral("usage: quillon-cli office list | office add ..."));
  return 2;
}
