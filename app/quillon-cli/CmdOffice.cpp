#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"

#include "catalogue/NotaryValidation.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
constexpr char kCommand[] = "office";

int List(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a = CliArgs::Parse(args, {}, {"--json"});
  if (!a.error.isEmpty())
    return UsageFailure(ctx, kCommand, a.error);
  if (!a.positional.isEmpty())
    return UsageFailure(ctx, kCommand, UnexpectedArgumentText(a.positional.first()));
  TdmNotary dm(ctx.keys);
  int exitCode = kExitSound;
  if (!OpenCatalogueOrFail(ctx, dm, &exitCode))
    return exitCode;
  const QVector<TOffice> offices = dm.ListNotaries();
  if (ctx.json) {
    QJsonArray rows;
    for (const TOffice &row : offices)
      rows.append(QJsonObject{{QStringLiteral("code"), row.code},
                              {QStringLiteral("name"), row.notary_name},
                              {QStringLiteral("nin"), row.nin},
                              {QStringLiteral("person"), row.person_name},
                              {QStringLiteral("books"), row.book_count},
                              {QStringLiteral("folder"), row.save_path}});
    PrintJson(QJsonObject{{QStringLiteral("offices"), rows}});
    return kExitSound;
  }
  PrintLine(QStringLiteral("کد\tنام\tکد ملی\tسردفتر\tتعداد دفاتر\tفولدر"));
  for (const TOffice &row : offices)
    PrintLine(QStringList{row.code, row.notary_name, row.nin, row.person_name,
                          QString::number(row.book_count), row.save_path}
                  .join(QLatin1Char('\t')));
  return kExitSound;
}

int Add(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a =
      CliArgs::Parse(args, {"--code", "--nin", "--person", "--folder", "--books", "--name"}, {});
  QString usage = a.error;
  for (const char *required : {"--code", "--nin", "--person", "--folder", "--books"})
    if (usage.isEmpty() && !a.has(QLatin1String(required)))
      usage = MissingOptionText(QLatin1String(required));
  if (usage.isEmpty() && !a.positional.isEmpty())
    usage = UnexpectedArgumentText(a.positional.first());
  if (!usage.isEmpty())
    return UsageFailure(ctx, kCommand, usage);
  TNotaryEntry entry;
  entry.code = a.value("--code");
  entry.notaryName = a.value("--name");
  entry.nin = a.value("--nin");
  entry.person = a.value("--person");
  entry.folder = a.value("--folder");
  entry.bookCountText = a.value("--books");
  if (const QString refusal = OfficeCodeRefusal(entry.code); !refusal.isEmpty())
    return UsageFailure(ctx, kCommand, refusal);
  const QString format = NotaryEntryFormatProblem(entry);
  if (!format.isEmpty())
    return UsageFailure(ctx, kCommand, format);
  // A relative folder is taken from the current folder, so it is judged as it will be stored.
  const QString refusal = ValidateNotaryEntry(entry.normalised(), NotaryCheck::WithNationalId);
  if (!refusal.isEmpty())
    return Fail(ctx, kExitFindings, refusal);
  TdmNotary dm(ctx.keys);
  int exitCode = kExitSound;
  if (!OpenCatalogueOrFail(ctx, dm, &exitCode))
    return exitCode;
  const TNotaryEntry n = entry.normalised();
  QString error;
  if (!dm.CreateNotary(n.code, n.nin, n.person, n.folder, n.bookCount(), n.notaryName, &error))
    return Fail(ctx, kExitFindings, error);
  PrintLine(n.code);
  return kExitSound;
}
} // namespace

int RunOffice(const TCliContext &ctx, const QStringList &args) {
  if (args.value(0) == QLatin1String("list"))
    return List(ctx, args.mid(1));
  if (args.value(0) == QLatin1String("add"))
    return Add(ctx, args.mid(1));
  return UsageFailure(ctx, kCommand,
                      args.isEmpty() ? QStringLiteral("زیرفرمان list یا add را بدهید")
                                     : QStringLiteral("زیرفرمان ناشناخته: %1").arg(args.first()));
}
