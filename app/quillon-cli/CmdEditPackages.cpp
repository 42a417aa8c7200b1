#include "CliArgs.h"
#include "CliCommands.h"

#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "core/QuillonError.h"
#include "packages/PackageReading.h"
#include "packages/TPackageEditor.h"

namespace {
int UsageError(const QString &problem) {
  PrintError(problem);
  PrintError(QStringLiteral(
      "usage: quillon-cli edit-packages DIR --code C --name NAME --person NAME --yes"));
  return 2;
}
} // namespace

int RunEditPackages(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a = CliArgs::Parse(args, {"--code", "--name", "--person"}, {"--yes"});
  if (!a.error.isEmpty())
    return UsageError(a.error);
  if (a.positional.size() != 1)
    return UsageError(QStringLiteral("give exactly one folder"));
  for (const char *required : {"--code", "--name", "--person"})
    if (!a.has(QLatin1String(required)))
      return UsageError(QStringLiteral("missing option %1").arg(QLatin1String(required)));
  // As the masked field does when it is left: the typed digits padded to five.
  QString refusal;
  const QString code = a.officeCode("--code", &refusal);
  if (!refusal.isEmpty()) {
    PrintError(refusal);
    return 1;
  }
  refusal = TPackageEditor::SaveRefusal(code, a.value("--name"), a.value("--person"));
  if (!refusal.isEmpty()) {
    PrintError(refusal);
    return 1;
  }

  TPackageEditor editor(a.positional.first(), ctx.keys);
  const QStringList files = editor.ListPackages();
  if (files.isEmpty()) {
    PrintError(NoPackagesMessage());
    return 1;
  }
  if (!a.has("--yes")) {
    // Both questions of the dialog are answered by --yes; without it nothing changes.
    PrintError(editor.ScanQuestion(files.size()));
    PrintError(SaveQuestion());
    PrintError(QStringLiteral("هیچ فایلی تغییر نکرد: برای پاسخ مثبت به هر دو پرسش --yes را بدهید"));
    return 1;
  }
  // Every package rewritten is told in its book's history.
  TdmNotary dm(ctx.keys);
  if (!OpenCatalogue(ctx, dm))
    return 1;
  editor.UseCatalogue(&dm);
  TRunFeedback feedback;
  feedback.log = PrintLine;
  const QString stop = editor.Scan(files, feedback);
  if (!stop.isEmpty()) {
    PrintError(stop);
    return 1;
  }
  if (editor.rows().isEmpty()) {
    PrintError(NothingToSaveMessage());
    return 1;
  }
  int done = 0;
  TRunFeedback saveFeedback;
  saveFeedback.log = PrintError; // only packages that could not be saved are logged
  try {
    editor.Save(code, a.value("--name"), a.value("--person"), saveFeedback, &done);
  } catch (const QuillonError &e) {
    PrintError(e.message());
    PrintLine(EditedCountMessage(done));
    return 1;
  }
  PrintLine(EditedCountMessage(done));
  if (editor.failed() > 0) {
    PrintError(NotEditedCountMessage(editor.failed()));
    return 1;
  }
  return 0;
}
