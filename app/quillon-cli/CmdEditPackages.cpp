#include "CliArgs.h"
#include "CliCommands.h"

#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/QuillonError.h"
#include "packages/PackageReading.h"
#include "packages/TPackageEditor.h"

#include <QDir>
#include <QFileInfo>

int RunEditPackages(const TCliContext &ctx, const QStringList &args) {
  const auto UsageError = [&ctx](const QString &problem) {
    return UsageFailure(ctx, "edit-packages", problem);
  };
  const CliArgs a = CliArgs::Parse(args, {"--code", "--name", "--person"}, {"--yes"});
  if (!a.error.isEmpty())
    return UsageError(a.error);
  if (a.positional.size() != 1)
    return UsageError(QStringLiteral("یک فولدر بدهید"));
  for (const char *required : {"--code", "--name", "--person"})
    if (!a.has(QLatin1String(required)))
      return UsageError(MissingOptionText(QLatin1String(required)));
  // As the masked field does when it is left: the typed digits padded to five.
  QString refusal;
  const QString code = a.officeCode("--code", &refusal);
  if (!refusal.isEmpty())
    return Fail(ctx, kExitFindings, refusal);
  refusal = TPackageEditor::SaveRefusal(code, a.value("--name"), a.value("--person"));
  if (!refusal.isEmpty())
    return Fail(ctx, kExitFindings, refusal);

  const QFileInfo folder(a.positional.first());
  if (!folder.isDir() || !folder.isReadable())
    return Fail(ctx, kExitCouldNotRun,
                QStringLiteral("فولدر %1 وجود ندارد یا قابل خواندن نیست")
                    .arg(QDir::toNativeSeparators(a.positional.first())));
  TPackageEditor editor(a.positional.first(), ctx.keys);
  const QStringList files = editor.ListPackages();
  if (files.isEmpty())
    return Fail(ctx, kExitFindings, NoPackagesMessage());
  if (!a.has("--yes")) {
    // Both questions of the dialog are answered by --yes; without it nothing changes.
    PrintError(editor.ScanQuestion(files.size()));
    PrintError(SaveQuestion());
    PrintError(QStringLiteral("چیزی تغییر نکرد: برای پاسخ مثبت به هر دو پرسش --yes را بدهید"));
    return kExitFindings;
  }
  // Every package rewritten is told in its book's history.
  TdmNotary dm(ctx.keys);
  int exitCode = kExitSound;
  if (!OpenCatalogueOrFail(ctx, dm, &exitCode))
    return exitCode;
  editor.UseCatalogue(&dm);
  TRunFeedback feedback;
  feedback.log = PrintLine;
  const QString stop = editor.Scan(files, feedback);
  if (!stop.isEmpty())
    return Fail(ctx, kExitFindings, stop);
  if (editor.rows().isEmpty())
    return Fail(ctx, kExitFindings, NothingToSaveMessage());
  int done = 0;
  TRunFeedback saveFeedback;
  saveFeedback.log = PrintError; // only packages that could not be saved are logged
  try {
    editor.Save(code, a.value("--name"), a.value("--person"), saveFeedback, &done);
  } catch (const QuillonError &e) {
    PrintLine(EditedCountMessage(done));
    return Fail(ctx, kExitFindings, e.message());
  }
  PrintLine(EditedCountMessage(done));
  if (editor.failed() > 0)
    return Fail(ctx, kExitFindings, NotEditedCountMessage(editor.failed()));
  return kExitSound;
}
