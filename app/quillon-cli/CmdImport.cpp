#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"
#include "CliProgress.h"
#include "ImportJson.h"

#include "catalogue/TdmNotary.h"
#include "core/KavoGlobal.h"
#include "import/ImportLeftovers.h"
#include "import/ImportPrompts.h"
#include "import/ImportSession.h"
#include "import/PageRepeats.h"
#include "import/TBookImport.h"
#include "import/TBookRecorder.h"
#include "packages/PackagePassword.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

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
                    QStringLiteral("\n(--leftover delete یا --leftover overwrite را بدهید)");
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

// Appends the rows of a comma list: "2, 5" gives 2 and 5. Empty items are skipped, and an empty
// text succeeds with no rows, which is the case when --missed is not given. "0" or "x" returns
// false, and rows may then already hold earlier items.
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
      PrintLine(QStringLiteral("احتمال تکرار\t") + PageRowLabel(a) + QLatin1Char('\t') +
                a.file_name.text() + QLatin1Char('\t') + PageRowLabel(b) + QLatin1Char('\t') +
                b.file_name.text());
    pairs.append(QJsonObject{{QStringLiteral("row"), PageRowLabel(a)},
                             {QStringLiteral("file"), a.file_name.text()},
                             {QStringLiteral("repeat_row"), PageRowLabel(b)},
                             {QStringLiteral("repeat_file"), b.file_name.text()}});
  }
  return pairs;
}

struct TImportOptions {
  QString code;
  QString book; // as typed
  QString type;
  QString duplicate; // "M" or empty
  QString folder;    // absolute
  TMissedRows missedRows;
  int textPosition = 0;
  QString sort;     // name, digits or date
  QString leftover; // delete, overwrite or empty
  bool firstPageIsZero = true;
  bool doubleSided = false;
  bool headConfirms = false;
  bool json = false;
};

// 0 when the arguments make a usable import; else the usage error, printed, and its
// exit code.
int ParseImportOptions(const TCliContext &ctx, const QStringList &args, TImportOptions &o) {
  const auto UsageError = [&ctx](const QString &problem) {
    return UsageFailure(ctx, "import", problem);
  };
  const CliArgs a = CliArgs::Parse(
      args,
      {"--office", "--book", "--type", "--folder", "--missed", "--text-position", "--sort",
       "--leftover"},
      {"--duplicate", "--no-seal-page", "--double-sided", "--head-confirms", "--json"});
  if (!a.error.isEmpty())
    return UsageError(a.error);
  for (const char *option : {"--office", "--book", "--type", "--folder"})
    if (!a.has(option))
      return UsageError(MissingOptionText(option));
  if (!a.positional.isEmpty())
    return UsageError(UnexpectedArgumentText(a.positional.first()));
  QString codeRefusal;
  o.code = a.officeCode("--office", &codeRefusal);
  if (!codeRefusal.isEmpty())
    return UsageError(codeRefusal);
  if (!ParseMissedRows(a.value("--missed"), o.missedRows))
    return UsageError(
        QStringLiteral("--missed شماره ردیفهای بزرگتر از صفر را می گیرد، با ویرگول جدا شده"));
  const QString position = a.has("--text-position") ? a.value("--text-position") : "0";
  if (position != "0" && position != "1" && position != "2")
    return UsageError(QStringLiteral("--text-position یکی از 0، 1 یا 2 را می گیرد"));
  o.textPosition = position.toInt();
  o.sort = a.has("--sort") ? a.value("--sort") : QStringLiteral("name");
  if (o.sort != "name" && o.sort != "digits" && o.sort != "date")
    return UsageError(QStringLiteral("--sort یکی از name، digits یا date را می گیرد"));
  o.leftover = a.value("--leftover");
  if (a.has("--leftover") && o.leftover != "delete" && o.leftover != "overwrite")
    return UsageError(QStringLiteral("--leftover یکی از delete یا overwrite را می گیرد"));
  o.book = a.value("--book");
  o.type = a.value("--type");
  o.duplicate = a.has("--duplicate") ? QStringLiteral("M") : QString();
  o.folder = QDir::current().absoluteFilePath(a.value("--folder").trimmed());
  o.firstPageIsZero = !a.has("--no-seal-page");
  o.doubleSided = a.has("--double-sided");
  o.headConfirms = a.has("--head-confirms");
  o.json = a.has("--json");
  return 0;
}

// One import: the JSON answer is filled as the run goes and printed when it ends.
class TImportRun {
public:
  // The report starts with the book number as typed; Run replaces it with the normalized one after
  // the key is accepted, so a refused key is reported as the operator entered it.
  TImportRun(const TCliContext &ctx, const TImportOptions &options)
      : m_ctx(ctx), m_o(options), m_prompts(options.leftover) {
    m_report.office = options.code;
    m_report.book_number = options.book;
    m_report.book_type = options.type;
    m_report.book_duplicated = options.duplicate;
  }

  int Run() {
    const QString refusal = TBookImport::KeyRefusal(m_o.book, m_o.type);
    if (!refusal.isEmpty())
      return Fail(Lines(refusal));
    const TBookKey key{m_o.code, TBookImport::NormalizeBookNumber(m_o.book), m_o.type,
                       m_o.duplicate};
    m_report.book_number = key.number;
    TdmNotary dm(m_ctx.keys);
    QString reason;
    if (!OpenCatalogue(m_ctx, dm, &reason))
      return Fail(reason, kExitCouldNotRun);
    const std::optional<TOffice> office = dm.FindOffice(m_o.code);
    if (!office)
      return Fail(OfficeNotInCatalogueText(m_o.code));
    const QFileInfo folder(m_o.folder);
    if (!folder.isDir() || !folder.isReadable())
      return Fail(QStringLiteral("فولدر تصاویر %1 وجود ندارد یا قابل خواندن نیست")
                      .arg(QDir::toNativeSeparators(m_o.folder)),
                  kExitCouldNotRun);
    TPageList pages;
    QString failure;
    if (!Process(dm, *office, key, pages, &failure)) {
      DiscardOwnTempFolder();
      return Fail(failure);
    }
    const int exitCode = Record(dm, *office, pages);
    if (!m_report.recorded)
      DiscardOwnTempFolder();
    return exitCode;
  }

private:
  int Finish(int exitCode, const QString &message = QString()) {
    if (!message.isEmpty())
      m_report.message = message;
    if (m_o.json) {
      QJsonObject answer = m_report.ToJson(exitCode);
      answer[QStringLiteral("exit_code")] = exitCode;
      PrintJson(answer);
    }
    return exitCode;
  }

  int Fail(const QString &message, int exitCode = kExitFindings) {
    PrintError(message);
    return Finish(exitCode, message);
  }

  // The processed pages of a book that is not recorded are of no use to anyone and
  // would stand in the way of its import: the temporary folder goes, when this run
  // made it. One that was there before (--leftover overwrite) is not ours to remove.
  void DiscardOwnTempFolder() {
    QStringList kept;
    if (!m_ownTemp.isEmpty() && !RemoveImportLeftovers(m_ownTemp, m_processed, &kept))
      PrintError(QStringLiteral("فولدر %1 نگه داشته شد؛ فایلهای زیر را این برنامه نساخته است:\n%2")
                     .arg(QDir::toNativeSeparators(m_ownTemp), kept.join(QLatin1Char('\n'))));
    m_ownTemp.clear();
    m_processed.clear();
  }

  // Scans the folder, sorts and numbers the pages and processes them into the book's
  // temporary folder; false with the reason in *failure.
  bool Process(TdmNotary &dm, const TOffice &office, const TBookKey &key, TPageList &pages,
               QString *failure) {
    TBookImport import(dm, office);
    TScanResult scan;
    if (!import.ScanFolder(m_o.folder, key, m_o.firstPageIsZero, m_o.doubleSided, m_o.missedRows,
                           m_prompts, scan)) {
      *failure = Lines(m_prompts.messages.join(QLatin1Char('\n')));
      return false;
    }
    // The folder lists its files in no useful order; the dialog's operator sorts by hand.
    // The camera dates are known only once the pages are processed, so a sort by date
    // comes afterwards, as in the dialog; until then the pages go by name.
    // The dialog's session sorts and numbers them, as the operator's sort there does.
    TImportSession session;
    session.MissedRowList = m_o.missedRows;
    session.FirstPageIsZero = m_o.firstPageIsZero;
    session.DoubleSided = m_o.doubleSided;
    session.Start(std::move(scan.pages));
    // The processed pages carry their records' names, whatever order the pages take.
    m_processed = session.PageList;
    (void)session.Sort(m_o.sort == "digits" ? &SortPagesByDigitPart : &SortPagesByName);
    if (scan.cameraWarning)
      PrintError(scan.warningCaption);

    const QString temp = key.TempFolderPath(office.save_path);
    m_ownTemp = QFileInfo::exists(temp) ? QString() : temp;
    QString batchError;
    TTerminalProgress progress;
    const auto shown = [&progress](int done, int total) {
      progress.Show(QStringLiteral("پردازش تصاویر: %1 از %2").arg(done).arg(total));
    };
    const bool processed = import.ProcessPages(session.PageList, m_ctx.paths.APP_PATH,
                                               m_o.textPosition, &batchError, shown);
    progress.Done();
    if (!processed) {
      *failure = Lines(batchError);
      return false;
    }
    if (m_o.sort == "date")
      (void)session.Sort(&SortPagesByDate);
    pages = session.PageList;
    m_report.processed = true;
    m_report.pages = pages;
    if (!m_o.json)
      PrintSummary(pages);
    m_report.repeats = ReportRepeats(pages, key.TempFolderPath(office.save_path), !m_o.json);
    return true;
  }

  // Records the processed pages once nothing refuses them and the head of office confirms.
  int Record(TdmNotary &dm, const TOffice &office, const TPageList &pages) {
    const QString recordRefusal = TBookRecorder::RecordRefusal(pages);
    if (!recordRefusal.isEmpty()) {
      PrintError(Lines(recordRefusal));
      for (const TBookInfo &page : pages) {
        const QStringList reasons = PageBlockingReasons(page);
        if (!reasons.isEmpty())
          PrintError(PageRowLabel(page) + QLatin1Char('\t') + page.file_name.text() +
                     QLatin1Char('\t') + reasons.join(QStringLiteral(" + ")));
      }
      return Finish(kExitFindings, Lines(recordRefusal));
    }
    if (!m_o.headConfirms) {
      const QString notRecorded =
          QStringLiteral("دفتر ثبت نشد: سردفتر ثبت را با --head-confirms تایید می کند");
      if (!m_o.json)
        PrintLine(notRecorded);
      return Finish(kExitSound, notRecorded);
    }

    if (!m_o.json)
      PrintLine(HeadStatement(office.person_name, m_o.code));
    const TRecordResult result = TBookRecorder(dm, office).Record(pages, m_o.missedRows, m_prompts);
    if (!result.ok)
      return Fail(Lines(result.message));
    m_report.recorded = true;
    m_report.archive_folder = result.archiveFolder;
    if (!m_o.json) {
      PrintLine(Lines(result.message));
      PrintLine(result.archiveFolder);
    }
    return Finish(kExitSound, Lines(result.message));
  }

  const TCliContext &m_ctx;
  const TImportOptions &m_o;
  TCliPrompts m_prompts;
  TImportReport m_report;
  QString m_ownTemp;     // the temporary folder of the book, when this run made it
  TPageList m_processed; // the pages processed into it
};

} // namespace

int RunImport(const TCliContext &ctx, const QStringList &args) {
  TImportOptions options;
  if (const int usage = ParseImportOptions(ctx, args, options))
    return usage;
  return TImportRun(ctx, options).Run();
}
