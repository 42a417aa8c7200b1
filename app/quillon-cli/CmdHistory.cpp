#include "CliArgs.h"
#include "CliCommands.h"

#include "catalogue/TBookJournal.h"
#include "catalogue/TdmNotary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {
const char kUsage[] = "usage: quillon-cli history --office CODE [--book 0045N] [--json]";

int UsageError(const QString &problem) {
  PrintError(problem);
  PrintError(QString::fromLatin1(kUsage));
  return 2;
}
} // namespace

int RunHistory(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a = CliArgs::Parse(args, {"--office", "--book"}, {"--json"});
  if (!a.error.isEmpty())
    return UsageError(a.error);
  if (!a.positional.isEmpty())
    return UsageError(QStringLiteral("unexpected argument: %1").arg(a.positional[0]));
  if (!a.has("--office"))
    return UsageError(QStringLiteral("missing option --office"));
  QString refusal;
  const QString code = a.officeCode("--office", &refusal);
  if (!refusal.isEmpty())
    return UsageError(refusal);
  std::optional<TBookKey> book;
  if (a.has("--book")) {
    const QString name = a.value("--book").trimmed();
    if (name.size() < 5 || name.size() > 6)
      return UsageError(QStringLiteral("--book takes a book folder name such as 0045N"));
    book = TBookKey::OfStem(code + name.toUpper());
  }
  const bool json = a.has("--json");

  TdmNotary dm(ctx.keys);
  if (!OpenCatalogue(ctx, dm))
    return 1;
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
                             {"events", items}};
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
    return 1;
  }
  return 0;
}
