#include "CliArgs.h"
#include "CliCommands.h"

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
const char kUsage[] =
    "usage: quillon-cli export --office CODE (--all-unexported | --book 0045N ...) --to DIR "
    "--head-confirms [--overwrite]\n"
    "       a package already in DIR is replaced only with --overwrite";

int UsageError(const QString &problem) {
  PrintError(problem);
  PrintError(QString::fromLatin1(kUsage));
  return 2;
}
} // namespace

int RunExport(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a = CliArgs::Parse(args, {"--office", "--book", "--to"},
                                   {"--all-unexported", "--head-confirms", "--overwrite"});
  if (!a.error.isEmpty())
    return UsageError(a.error);
  if (!a.has("--office") || !a.has("--to"))
    return UsageError(
        QStringLiteral("missing option %1").arg(a.has("--office") ? "--to" : "--office"));
  if (a.has("--all-unexported") == a.has("--book"))
    return UsageError(QStringLiteral("give either --all-unexported or --book"));
  // --book takes every book name that follows it.
  QSet<QString> wanted;
  if (a.has("--book"))
    for (const QString &book : QStringList{a.value("--book")} + a.positional)
      wanted.insert(book.toUpper());
  else if (!a.positional.isEmpty())
    return UsageError(QStringLiteral("unexpected argument: %1").arg(a.positional.first()));
  QString codeRefusal;
  const QString code = a.officeCode("--office", &codeRefusal);
  if (!codeRefusal.isEmpty())
    return UsageError(codeRefusal);
  const QString target =
      QDir::cleanPath(QDir::current().absoluteFilePath(a.value("--to").trimmed()));

  TdmNotary dm(ctx.keys);
  if (!OpenCatalogue(ctx, dm))
    return 1;
  const std::optional<TOffice> office = dm.FindOffice(code);
  if (!office) {
    PrintError(OfficeNotInCatalogueText(code));
    return 1;
  }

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
    if (!listed.contains(book)) {
      PrintError(BookNotInCatalogueText(book));
      return 1;
    }
  const QString refusal = ExportRefusal(target, selected > 0, a.has("--head-confirms"));
  if (!refusal.isEmpty()) {
    PrintError(refusal);
    return 1;
  }
  if (!QDir().mkpath(target)) {
    PrintError(QStringLiteral("فولدر %1 قابل ساخت نیست!").arg(QDir::toNativeSeparators(target)));
    return 1;
  }

  TPackageBuilder builder(office->save_path, target, ctx.keys);
  // A package already delivered is replaced only on request; nothing is built otherwise.
  const QStringList existing = builder.ExistingPackages(books);
  if (!existing.isEmpty() && !a.has("--overwrite")) {
    for (const QString &file : existing)
      PrintError(QStringLiteral("فایل ارسال %1 از قبل در فولدر %2 وجود دارد")
                     .arg(QFileInfo(file).fileName(), QDir::toNativeSeparators(target)));
    PrintError(QStringLiteral("هیچ فایلی ساخته نشد؛ برای جایگزینی فایلهای موجود --overwrite را "
                              "بدهید"));
    return 1;
  }

  PrintLine(ExportDeclaration(office->person_name, code));
  TRunFeedback feedback;
  feedback.log = PrintLine;
  builder.SetFileCheck(FixityFileCheck(dm, office->save_path));
  const TExportResult result = builder.Run(
      books,
      [&dm](const TExportBook &b, const QString &file, QString *error) {
        return TBookJournal(dm).MarkExported(b.key, file, error);
      },
      feedback);
  const QString summary = ExportSummary(result);
  if (!summary.isEmpty())
    PrintLine(summary);
  PrintLine(ChainHeadText(TBookJournal(dm).Head(code)));
  return result.exportCount == selected ? 0 : 1;
}
