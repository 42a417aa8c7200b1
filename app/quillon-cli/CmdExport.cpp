#include "CliArgs.h"
#include "CliCommands.h"
#include "CliProgress.h"

#include "catalogue/TBookJournal.h"
#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "packages/ExportFileCheck.h"
#include "packages/PackagePassword.h"
#include "packages/TPackageBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {
constexpr char kCommand[] = "export";
} // namespace

int RunExport(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a = CliArgs::Parse(args, {"--office", "--book", "--to"},
                                   {"--all-unexported", "--head-confirms", "--overwrite"});
  if (!a.error.isEmpty())
    return UsageFailure(ctx, kCommand, a.error);
  if (!a.has("--office") || !a.has("--to"))
    return UsageFailure(ctx, kCommand, MissingOptionText(a.has("--office") ? "--to" : "--office"));
  if (a.has("--all-unexported") == a.has("--book"))
    return UsageFailure(ctx, kCommand,
                        QStringLiteral("یکی از --all-unexported یا --book را بدهید"));
  // --book may be given once per book, or once with every book name after it.
  QSet<QString> wanted;
  if (a.has("--book"))
    for (const QString &book : a.values("--book") + a.positional)
      wanted.insert(book.trimmed().toUpper());
  else if (!a.positional.isEmpty())
    return UsageFailure(ctx, kCommand, UnexpectedArgumentText(a.positional.first()));
  QString codeRefusal;
  const QString code = a.officeCode("--office", &codeRefusal);
  if (!codeRefusal.isEmpty())
    return UsageFailure(ctx, kCommand, codeRefusal);
  const QString target =
      QDir::cleanPath(QDir::current().absoluteFilePath(a.value("--to").trimmed()));

  TdmNotary dm(ctx.keys);
  int exitCode = kExitSound;
  if (!OpenCatalogueOrFail(ctx, dm, &exitCode))
    return exitCode;
  const std::optional<TOffice> office = dm.FindOffice(code);
  if (!office)
    return Fail(ctx, kExitFindings, OfficeNotInCatalogueText(code));

  const TExportList list = dm.GetExportBookList(code, a.has("--book"));
  QVector<TExportBook> books;
  QSet<QString> listed;
  int selected = 0;
  for (const TExportBookList &entry : list) {
    const QString name = entry.key.FolderName();
    listed.insert(name.toUpper());
    const bool take = a.has("--all-unexported") || wanted.contains(name.toUpper());
    selected += take ? 1 : 0;
    books.append({take, entry.key});
  }
  for (const QString &book : wanted)
    if (!listed.contains(book))
      return Fail(ctx, kExitFindings, BookNotInCatalogueText(book));
  const QString refusal = ExportRefusal(target, selected > 0, a.has("--head-confirms"));
  if (!refusal.isEmpty())
    return Fail(ctx, kExitFindings, refusal);
  if (!QDir().mkpath(target))
    return Fail(ctx, kExitCouldNotRun,
                QStringLiteral("فولدر %1 ساخته نمی شود").arg(QDir::toNativeSeparators(target)));

  TPackageBuilder builder(office->save_path, target, ctx.keys);
  // A package already delivered is replaced only on request; nothing is built otherwise.
  const QStringList existing = builder.ExistingPackages(books);
  if (!existing.isEmpty() && !a.has("--overwrite")) {
    for (const QString &file : existing)
      PrintError(QStringLiteral("فایل ارسال %1 از قبل در فولدر %2 وجود دارد")
                     .arg(QFileInfo(file).fileName(), QDir::toNativeSeparators(target)));
    PrintError(QStringLiteral("هیچ فایلی ساخته نشد؛ برای جایگزینی فایلهای موجود --overwrite را "
                              "بدهید"));
    return kExitFindings;
  }

  PrintLine(ExportDeclaration(office->person_name, code));
  TTerminalProgress progress;
  TRunFeedback feedback;
  feedback.log = [&progress](const QString &line) {
    progress.Done();
    PrintLine(line);
  };
  feedback.progress = [&progress](const QString &text) { progress.Show(text.trimmed()); };
  builder.SetFileCheck(FixityFileCheck(dm, office->save_path));
  const TExportResult result = builder.Run(
      books,
      [&dm](const TExportBook &b, const QString &file, QString *error) {
        return TBookJournal(dm).MarkExported(b.key, file, error);
      },
      feedback);
  progress.Done();
  const QString summary = ExportSummary(result);
  if (!summary.isEmpty())
    PrintLine(summary);
  PrintLine(ChainHeadText(TBookJournal(dm).Head(code)));
  return result.exportCount == selected ? kExitSound : kExitFindings;
}
