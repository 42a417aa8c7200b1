#include "catalogue/TFixityAudit.h"

#include "catalogue/TBookJournal.h"
#include "catalogue/TdmNotary.h"
#include "catalogue/TransactionScope.h"
#include "core/FileDigest.h"
#include "core/FileHelper.h"
#include "core/QuillonError.h"
#include "core/SolarUtl.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <exception>

namespace {

// What one book asks of the disk: the files to read and what was found without reading.
struct TBookPlan {
  TBookKey book;
  QString folder;
  QHash<QString, TFixityValue> stored;
  QStringList names; // files to read, relative to the folder
  int firstJob = 0;  // index of names[0] among all files read
  QVector<TAuditFinding> findings;
};

// Paths come back relative to folder, subfolders included, so that they can be matched with the
// catalogue's file names. Hidden and system files are listed too, otherwise they would escape the
// report of extra files. Sorting gives the findings a steady order, which QDirIterator does not
// promise.
QStringList FilesUnder(const QString &folder) {
  QStringList files;
  const QDir root(folder);
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext())
    files << root.relativeFilePath(it.next());
  std::sort(files.begin(), files.end());
  return files;
}

// Both early returns leave names empty, so nothing of such a book is read and its single folder
// finding decides the outcome.
TBookPlan PlanBook(TdmNotary &dm, TFixity &fixity, const QString &officeFolder,
                   const TBookKey &book) {
  TBookPlan plan;
  plan.book = book;
  plan.folder = book.FolderPath(officeFolder);
  plan.stored = fixity.BookValues(book);
  if (!QFileInfo(plan.folder).isDir()) {
    plan.findings.append(
        {book, TFindingKind::MissingFolder, QDir::toNativeSeparators(plan.folder)});
    return plan;
  }
  // Such a folder would list as empty and every page would pass for missing.
  if (!IsListableFolder(plan.folder)) {
    plan.findings.append(
        {book, TFindingKind::UnreadableFolder, QDir::toNativeSeparators(plan.folder)});
    return plan;
  }
  // The expected files are one for each page row plus the information document, which is therefore
  // read and compared like a page.
  QStringList expected;
  for (const TPageRow &page : dm.LoadBookPages(book))
    expected << book.PageFileName(page.page_number, page.row_duplicated);
  const QString document = book.DocumentFileName();
  expected << document;

  const QStringList onDisk = FilesUnder(plan.folder);
  const QSet<QString> present(onDisk.begin(), onDisk.end());
  QSet<QString> wanted;
  for (const QString &name : expected) {
    // Two page rows may give the same file name; the file is then read once, or reported missing
    // once.
    if (wanted.contains(name))
      continue;
    wanted.insert(name);
    if (present.contains(name))
      plan.names << name;
    else
      plan.findings.append(
          {book, name == document ? TFindingKind::MissingDocument : TFindingKind::MissingPage,
           name});
  }
  // wanted now holds every expected name, so whatever else lies in the folder is extra.
  for (const QString &name : onDisk)
    if (!wanted.contains(name))
      plan.findings.append({book, TFindingKind::ExtraFile, name});
  return plan;
}

// The folders of an office's archive that are no book folder of its recorded books:
// leftovers of an import that never reached its end, or copies made by hand.
QVector<TAuditFinding> UnownedFolders(const QString &officeFolder, const QString &code,
                                      const QSet<QString> &bookNames) {
  QVector<TAuditFinding> findings;
  const QDir office(QDir(officeFolder).filePath(code));
  // Only the direct subfolders of the office's folder are looked at. When that folder does not
  // exist the list is empty and nothing is reported.
  const QStringList folders =
      office.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString &name : folders)
    if (!bookNames.contains(name))
      findings.append({{code, {}, {}, {}},
                       TFindingKind::UnownedFolder,
                       QDir::toNativeSeparators(office.filePath(name))});
  return findings;
}

// The office's history is checked as a whole; a fault goes with the book whose event
// it is, when that book is audited, so that its audit is told of it too.
void AddHistoryCheck(TdmNotary &dm, const QString &code, std::vector<TBookPlan> &plans,
                     QVector<TAuditFinding> &others) {
  const TChainCheck check = TBookJournal(dm).CheckChain(code);
  if (check.ok)
    return;
  const TAuditFinding finding{check.event.book, TFindingKind::HistoryChanged, check.message};
  for (TBookPlan &plan : plans)
    if (plan.book == check.event.book) {
      plan.findings.append(finding);
      return;
    }
  others.append(finding);
}

void RecordAudit(TdmNotary &dm, const TBookKey &book, const QVector<TAuditFinding> &findings,
                 int failures, int unchecked) {
  QJsonArray items;
  for (const TAuditFinding &finding : findings)
    if (finding.IsFinding())
      items.append(QJsonObject{
          {"kind", finding.KindName()}, {"file", finding.file}, {"text", finding.Text()}});
  TBookJournal(dm).Append(book, TEventKind::BookAudited,
                          {{"failures", failures}, {"unchecked", unchecked}, {"findings", items}},
                          failures > 0 ? QStringLiteral("fail") : QStringLiteral("pass"));
}

QString BookText(const TBookKey &book) {
  return QStringLiteral(" دفتر ") + book.number + QStringLiteral(" از نوع ") + book.type +
         book.duplicate + QStringLiteral(": ");
}

} // namespace

// An unowned folder counts as a failure as well, although it belongs to no book and so never
// reaches a book's stored audit.
bool TAuditFinding::IsFailure() const {
  return kind != TFindingKind::NoChecksum && kind != TFindingKind::ChecksumStored;
}

QString TAuditFinding::Text() const {
  QString text;
  switch (kind) {
  case TFindingKind::MissingFolder: text = QStringLiteral("فولدر دفتر وجود ندارد: ") + file; break;
  case TFindingKind::UnreadableFolder:
    text = QStringLiteral("فولدر دفتر قابل خواندن نیست: ") + file;
    break;
  case TFindingKind::MissingPage:
    text = QStringLiteral("فایل ") + file + QStringLiteral(" وجود ندارد");
    break;
  case TFindingKind::ChangedFile:
    text = QStringLiteral("فایل ") + file + QStringLiteral(" پس از ثبت تغییر کرده است");
    break;
  case TFindingKind::ExtraFile:
    text = QStringLiteral("فایل ") + file + QStringLiteral(" جزو فایلهای ثبت شده دفتر نیست");
    break;
  case TFindingKind::MissingDocument:
    text = QStringLiteral("فایل مشخصات ") + file + QStringLiteral(" وجود ندارد");
    break;
  case TFindingKind::UnreadableFile:
    text = QStringLiteral("فایل ") + file + QStringLiteral(" قابل خواندن نیست");
    break;
  case TFindingKind::NoChecksum:
    text = QStringLiteral("برای فایل ") + file + QStringLiteral(" مقدار کنترلی ثبت نشده است");
    break;
  case TFindingKind::ChecksumStored:
    text = QStringLiteral("مقدار کنترلی فایل ") + file + QStringLiteral(" ثبت شد");
    break;
  case TFindingKind::UnownedFolder:
    return QStringLiteral("پوشه ") + file + QStringLiteral(" به هیچ دفتر ثبت شده ای تعلق ندارد");
  case TFindingKind::HistoryChanged: return file; // names the book and the event itself
  }
  return BookText(book) + text;
}

QString TAuditFinding::KindName() const {
  switch (kind) {
  case TFindingKind::MissingFolder: return QStringLiteral("missing-folder");
  case TFindingKind::UnreadableFolder: return QStringLiteral("unreadable-folder");
  case TFindingKind::MissingPage: return QStringLiteral("missing-page");
  case TFindingKind::ChangedFile: return QStringLiteral("changed");
  case TFindingKind::ExtraFile: return QStringLiteral("extra-file");
  case TFindingKind::MissingDocument: return QStringLiteral("missing-document");
  case TFindingKind::UnreadableFile: return QStringLiteral("unreadable");
  case TFindingKind::NoChecksum: return QStringLiteral("no-checksum");
  case TFindingKind::ChecksumStored: return QStringLiteral("checksum-stored");
  case TFindingKind::UnownedFolder: return QStringLiteral("unowned-folder");
  case TFindingKind::HistoryChanged: return QStringLiteral("history-changed");
  }
  return {};
}

// Counts missing values too, which FailureCount leaves out: one ChangedFile, one NoChecksum and
// one ChecksumStored give 2 findings but 1 failure.
int TAuditResult::FindingCount() const {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [](const TAuditFinding &f) { return f.IsFinding(); }));
}

int TAuditResult::FailureCount() const {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [](const TAuditFinding &f) { return f.IsFailure(); }));
}

TFixityAudit::TFixityAudit(TdmNotary &dm) : m_dm(dm) {}

TAuditResult TFixityAudit::Run(const TAuditOptions &options, const TAuditFeedback &feedback) {
  TAuditResult result;
  try {
    TFixity fixity(m_dm);
    std::vector<TBookPlan> plans;
    QStringList paths;
    QVector<TAuditFinding> unowned;
    for (const TOffice &office : m_dm.ListNotaries()) {
      if (!options.code.isEmpty() && office.code != options.code)
        continue;
      QSet<QString> bookNames;
      for (const TBookRow &row : m_dm.LoadBook(office.code)) {
        const TBookKey &book = row.key;
        bookNames.insert(book.FolderName());
        if (!options.book.isEmpty() &&
            book.FolderName().compare(options.book, Qt::CaseInsensitive) != 0)
          continue;
        TBookPlan plan = PlanBook(m_dm, fixity, office.save_path, book);
        plan.firstJob = static_cast<int>(paths.size());
        for (const QString &name : plan.names)
          paths << QDir(plan.folder).filePath(name);
        plans.push_back(std::move(plan));
      }
      if (options.book.isEmpty())
        unowned += UnownedFolders(office.save_path, office.code, bookNames);
      AddHistoryCheck(m_dm, office.code, plans, unowned);
    }

    const std::vector<TFileDigest> digests =
        DigestFiles(paths, feedback.progress, feedback.cancelled);
    result.cancelled = feedback.cancelled && feedback.cancelled();

    const QString today = SolarDateText(QDate::currentDate(), QString(), true);
    TTransactionScope transaction(m_dm);
    for (TBookPlan &plan : plans) {
      const auto begin = digests.begin() + plan.firstJob;
      const auto end = begin + plan.names.size();
      // A book that the cancel left part way is not judged at all.
      if (result.cancelled && std::any_of(begin, end, [](const TFileDigest &d) { return !d.read; }))
        continue;
      for (int i = 0; i < plan.names.size(); ++i) {
        const QString &name = plan.names[i];
        const TFileDigest &digest = digests[static_cast<size_t>(plan.firstJob + i)];
        const auto stored = plan.stored.constFind(name);
        if (!digest.read)
          plan.findings.append({plan.book, TFindingKind::UnreadableFile, name});
        else if (stored != plan.stored.constEnd()) {
          if (stored->file_size != digest.size || stored->sha256 != digest.sha256)
            plan.findings.append({plan.book, TFindingKind::ChangedFile, name});
        } else if (options.recordMissing && fixity.StoreMissingValue(plan.book, name, digest))
          plan.findings.append({plan.book, TFindingKind::ChecksumStored, name});
        else
          plan.findings.append({plan.book, TFindingKind::NoChecksum, name});
      }
      int failures = 0;
      int unchecked = 0;
      for (const TAuditFinding &finding : plan.findings) {
        failures += finding.IsFailure() ? 1 : 0;
        unchecked += finding.kind == TFindingKind::NoChecksum ? 1 : 0;
      }
      fixity.SetLastAudit(plan.book, today, failures, unchecked);
      RecordAudit(m_dm, plan.book, plan.findings, failures, unchecked);
      ++result.books;
      result.files += static_cast<int>(plan.names.size());
      result.findings += plan.findings;
    }
    result.findings += unowned;
    transaction.Commit();
  } catch (const QuillonError &error) {
    result.ok = false;
    result.error = error.message();
  } catch (const std::exception &error) {
    result.ok = false;
    result.error = QString::fromLocal8Bit(error.what());
  }
  return result;
}

// Unlike Run, this catches nothing: an error of the catalogue reaches the caller as an exception.
TFixityAudit::TBookCheck TFixityAudit::CheckBook(const QString &officeFolder,
                                                 const TBookKey &book) {
  TBookCheck check;
  TFixity fixity(m_dm);
  TBookPlan plan = PlanBook(m_dm, fixity, officeFolder, book);
  // With no stored value there is nothing to check against, so even a missing folder or page goes
  // unreported and findings stays empty. One stored value is enough to go on; the files without
  // one are then listed as NoChecksum.
  check.checked = !plan.stored.isEmpty();
  if (!check.checked)
    return check;
  QStringList paths;
  for (const QString &name : plan.names)
    paths << QDir(plan.folder).filePath(name);
  const std::vector<TFileDigest> digests = DigestFiles(paths);
  // Only one book was read, so the index in names is also the index in digests.
  for (int i = 0; i < plan.names.size(); ++i) {
    const QString &name = plan.names[i];
    const TFileDigest &digest = digests[static_cast<size_t>(i)];
    const auto stored = plan.stored.constFind(name);
    if (!digest.read)
      plan.findings.append({book, TFindingKind::UnreadableFile, name});
    else if (stored == plan.stored.constEnd())
      plan.findings.append({book, TFindingKind::NoChecksum, name});
    else if (stored->file_size != digest.size || stored->sha256 != digest.sha256)
      plan.findings.append({book, TFindingKind::ChangedFile, name});
  }
  check.findings = plan.findings;
  return check;
}
