#include "CliArgs.h"
#include "CliCommands.h"

#include "catalogue/TBookJournal.h"
#include "catalogue/TdmNotary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

int RunHistory(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a = CliArgs::Parse(args, {"--office", "--book"}, {"--json"});
  if (!a.error.isEmpty())
    return UsageFailure(ctx, "history", a.error);
  if (!a.positional.isEmpty())
    return UsageFailure(ctx, "history", UnexpectedArgumentText(a.positional.first()));
  if (!a.has("--office"))
    return UsageFailure(ctx, "history", MissingOptionText("--office"));
  QString refusal;
  const QString code = a.officeCode("--office", &refusal);
  if (!refusal.isEmpty())
    return UsageFailure(ctx, "history", refusal);
  std::optional<TBookKey> book;
  if (a.has("--book")) {
    const QString name = a.value("--book").trimmed();
    if (name.size() < 5 || name.size() > 6)
      return UsageFailure(ctx, "history",
                          QStringLiteral("--book نام فولدر یک دفتر است، مانند 0045N"));
    book = TBookKey::OfStem(code + name.toUpper());
  }
  const bool json = ctx.json;

  TdmNotary dm(ctx.keys);
  int exitCode = kExitSound;
  if (!OpenCatalogueOrFail(ctx, dm, &exitCode))
    return exitCode;
  TBookJournal journal(dm);
  const QVector<TBookEvent> events = journal.History(code, book ? &*book : nullptr);
  const TChainCheck check = journal.CheckChain(code);
  const QString head = journal.Head(code);

  if (json) {
    QJsonArray items;
    for (const TBookEvent &event : events)
      items.append(EventJson(event));
    const QJsonObject report{{"office", code},
                             {"book", book ? book->FolderName() : QString()},
                             {"head", head},
                             {"chain_ok", check.ok},
                             {"chain_message", check.message},
                             {"events", items},
                             {"ok", check.ok},
                             {"exit_code", check.ok ? kExitSound : kExitFindings}};
    PrintLine(QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Indented)).trimmed());
  } else {
    if (events.isEmpty())
      PrintLine(QStringLiteral("رویدادی ثبت نشده است"));
    for (const TBookEvent &event : events) {
      const THistoryRow row = HistoryRowOf(event);
      PrintLine(
          QStringLiteral("%1 %2  %3  %4: %5  (کاربر: %6، نسخه: %7)")
              .arg(row.date, row.time, row.book, row.kind, row.outcome, row.user, row.version));
      for (const QString &line : row.details)
        PrintLine(QStringLiteral("    ") + line);
    }
    PrintLine(ChainHeadText(head));
  }
  if (!check.ok) {
    PrintError(check.message);
    return kExitFindings;
  }
  return kExitSound;
}
