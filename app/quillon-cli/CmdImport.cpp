#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"
#include "ImportJson.h"

#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "import/ImportPrompts.h"
#include "import/PageRepeats.h"
#include "import/TBookImport.h"
#include "import/TBookRecorder.h"
#include "packages/PackagePassword.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace {

const char kUsage[] =
    "usage: quillon-cli import --office CODE --book NUMBER --type N|F|Z|A|O|E [--duplicate] "
    "--folder DIR [--no-seal-page] [--double-sided] [--missed 2,3,...] [--text-position 0|1|2] "
    "[--sort name|digits|date] [--leftover delete|overwrite] [--head-confirms] [--json]";

int UsageError(const QString &problem) {
  PrintError(problem);
  PrintError(QString::fromLatin1(kUsage));
  return 2;
}

// The dialog's questions answered from the command line: leftover folders of the book
// are deleted or overwritten only when --leftover says so.
class TCliPrompts : public TImportPrompts {
public:
  explicit TCliPrompts(QString leftover) : m_leftover(std::move(leftover)) {}

  void Info(const QString &message) override { messages << message; }
  bool Confirm(TImportQuestion question, const QString &text) override {
    if (question == TImportQuestion::DeleteLeftoverFolders)
      return m_leftover == QStringLiteral("delete");
    if (m_leftover == QStringLiteral("overwrite"))
      return true;
    messages << text.section(QLatin1Char('\r'), 0, 0) +
                    QStringLiteral("\n(give --leftover delete or --leftover overwrite)");
    return false;
  }

  QStringList messages;

private:
  QString m_leftover;
};

// Message texts break lines with \r; a terminal wants \n.
QString Lines(const QString &text) {
  QString lines = text;
  return lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

bool ParseMissedRows(const QString &text, TMissedRows &rows) {
  for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int row = item.trimmed().toInt(&ok);
    if (!ok || row <= 0)
      return false;
    rows.push_back(row);
  }
  return true;
}

void PrintSummary(const TPageList &pages) {
  for (const TBookInfo &page : pages)
    PrintLine(PageRowLabel(page) + QLatin1Char('\t') + page.file_name.text() + QLatin1Char('\t') +
              QString::number(page.status) + QLatin1Char('\t') + PageStatusCaption(page).trimmed());
  int32_t good = 0, notBad = 0, bad = 0;
  CountPagesByQuality(pages, good, notBad, bad);
  PrintLine(QStringLiteral(" خوب ") + QString::number(good) + QStringLiteral(" قابل قبول ") +
            QString::number(notBad) + QStringLiteral(" نامناسب ") + QString::number(bad));
}

// Pairs of pages that look like one page photographed twice; recording goes on.
// Pairs of pages that look like one page photographed twice: printed as lines, and
// kept for the JSON answer.
QJsonArray ReportRepeats(const TPageList &pages, const QString &tempFolder, bool print) {
  TPageRepeats repeats;
  repeats.Load(pages, tempFolder);
  QJsonArray pairs;
  for (const TPageRepeats::TPair &pair : repeats.Pairs(pages)) {
    const TBookInfo &a = pages[size_t(pair.first)];
    const TBookInfo &b = pages[size_t(pair.second)];
    if (print)
      PrintLine(QStringLiteral("suspected repeat\t") + PageRowLabel(a) + QLatin1Char('\t') +
                a.file_name.text() + QLatin1Char('\t') + PageRowLabel(b) + QLatin1Char('\t') +
                b.file_name.text());
    pairs.append(QJsonObject{{QStringLiteral("row"), PageRowLabel(a)},
                             {QStringLiteral("file"), a.file_name.text()},
                             {QStringLiteral("repeat_row"), PageRowLabel(b)},
                             {QStringLiteral("repeat_file"), b.file_name.text()}});
  }
  return pairs;
}

} // namespace

int RunImport(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a = CliArgs::Parse(
      args,
      {"--office", "--book", "--type", "--folder", "--missed", "--text-position", "--sort",
       "--leftover"},
      {"--duplicate", "--no-seal-page", "--double-sided", "--head-confirms", "--json"});
  if (!a.error.isEmpty())
    return UsageError(a.error);
  for (const char *option : {"--office", "--book", "--type", "--folder"})
    if (!a.has(option))
      return UsageError(QStringLiteral("missing option %1").arg(option));
  if (!a.positional.isEmpty())
    return UsageError(QStringLiteral("unexpected argument: %1").arg(a.positional.first()));
  QString codeRefusal;
  const QString code = a.officeCode("--office", &codeRefusal);
  if (!codeRefusal.isEmpty())
    return UsageError(codeRefusal);
  TMissedRows missedRows;
  if (!ParseMissedRows(a.value("--missed"), missedRows))
    return UsageError(QStringLiteral("--missed takes row numbers above 0, separated by commas"));
  const QString position = a.has("--text-position") ? a.value("--text-position") : "0";
  if (position != "0" && position != "1" && position != "2")
    return UsageError(QStringLiteral("--text-position takes 0, 1 or 2"));
  const QString sort = a.has("--sort") ? a.value("--sort") : QStringLiteral("name");
  if (sort != "name" && sort != "digits" && sort != "date")
    return UsageError(QStringLiteral("--sort takes name, digits or date"));
  const QString leftover = a.value("--leftover");
  if (a.has("--leftover") && leftover != "delete" && leftover != "overwrite")
    return UsageError(QStringLiteral("--leftover takes delete or overwrite"));

  const bool json = a.has("--json");
  TImportReport report;
  report.office = code;
  report.book_number = a.value("--book");
  report.book_type = a.value("--type");
  report.book_duplicated = a.has("--duplicate") ? QStringLiteral("M") : QString();
  const auto finish = [&](int exitCode, const QString &message = QString()) {
    if (!message.isEmpty())
      report.message = message;
    if (json)
      PrintJson(report.ToJson(exitCode));
    return exitCode;
  };

  const QString refusal = TBookImport::KeyRefusal(a.value("--book"), a.value("--type"));
  if (!refusal.isEmpty()) {
    PrintError(Lines(refusal));
    return finish(1, Lines(refusal));
  }
  const TBookKey key{code, TBookImport::NormalizeBookNumber(a.value("--book")), a.value("--type"),
                     a.has("--duplicate") ? QStringLiteral("M") : QString()};

  report.book_number = key.number;
  TdmNotary dm(ctx.keys);
  if (!OpenCatalogue(ctx, dm))
    return finish(1, QStringLiteral("امکان اجرای برنامه وجود ندارد!"));
  const std::optional<TOffice> found = dm.FindOffice(code);
  if (!found) {
    PrintError(QStringLiteral("office %1 is not in the catalogue").arg(code));
    return finish(1, QStringLiteral("office %1 is not in the catalogue").arg(code));
  }
  const TOffice &office = *found;

  TBookImport import(dm, office);
  TCliPrompts prompts(leftover);
  const bool firstPageIsZero = !a.has("--no-seal-page");
  const bool doubleSided = a.has("--double-sided");
  TScanResult scan;
  const QString folder = QDir::current().absoluteFilePath(a.value("--folder").trimmed());
  if (!import.ScanFolder(folder, key, firstPageIsZero, doubleSided, missedRows, prompts, scan)) {
    PrintError(Lines(prompts.messages.join(QLatin1Char('\n'))));
    return finish(1, Lines(prompts.messages.join(QLatin1Char('\n'))));
  }
  // The folder lists its files in no useful order; the dialog's operator sorts by hand.
  // The camera dates are known only once the pages are processed, so a sort by date
  // comes afterwards, as in the dialog; until then the pages go by name.
  if (sort == "digits")
    SortPagesByDigitPart(scan.pages);
  else
    SortPagesByName(scan.pages);
  RenumberPages(scan.pages, missedRows, firstPageIsZero, doubleSided);
  if (scan.cameraWarning)
    PrintError(scan.warningCaption);

  TPageList pages = scan.pages;
  QString batchError;
  if (!import.ProcessPages(pages, ctx.paths.APP_PATH, position.toInt(), &batchError)) {
    PrintError(Lines(batchError));
    return finish(1, Lines(batchError));
  }
  if (sort == "date") {
    SortPagesByDate(pages);
    RenumberPages(pages, missedRows, firstPageIsZero, doubleSided);
  }
  report.processed = true;
  report.pages = pages;
  if (!json)
    PrintSummary(pages);
  report.repeats = ReportRepeats(pages, key.TempFolderPath(office.save_path), !json);

  const QString recordRefusal = TBookRecorder::RecordRefusal(pages);
  if (!recordRefusal.isEmpty()) {
    PrintError(Lines(recordRefusal));
    for (const TBookInfo &page : pages) {
      const QStringList reasons = PageBlockingReasons(page);
      if (!reasons.isEmpty())
        PrintError(PageRowLabel(page) + QLatin1Char('\t') + page.file_name.text() +
                   QLatin1Char('\t') + reasons.join(QLatin1Char('+')));
    }
    return finish(1, Lines(recordRefusal));
  }
  if (!a.has("--head-confirms")) {
    const QString notRecorded =
        QStringLiteral("not recorded: the head of office confirms with --head-confirms");
    if (!json)
      PrintLine(notRecorded);
    return finish(0, notRecorded);
  }

  if (!json)
    PrintLine(HeadStatement(office.person_name, code));
  const TRecordResult result = TBookRecorder(dm, office).Record(pages, missedRows, prompts);
  if (!result.ok) {
    PrintError(Lines(result.message));
    return finish(1, Lines(result.message));
  }
  report.recorded = true;
  report.archive_folder = result.archiveFolder;
  if (!json) {
    PrintLine(Lines(result.message));
    PrintLine(result.archiveFolder);
  }
  return finish(0, Lines(result.message));
}
