#include "packages/TPackageVerifier.h"

#include "core/BookKey.h"
#include "core/QuillonError.h"
#include "core/RC4.h"
#include "packages/BookInfoReader.h"
#include "packages/EntryIndex.h"
#include "packages/PackageContents.h"
#include "packages/PackagePassword.h"
#include "packages/PackageReading.h"
#include "packages/TZipArchive.h"

namespace {
// VerifyPackage compares with this code too, to give such a package its own log line instead of
// the invalid-package one.
constexpr int kForeignOffice = 41;

int PlainInteger(const QString &text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok)
    throw QuillonError(QStringLiteral("«%1» عدد معتبری نیست").arg(text));
  return value;
}

} // namespace

int TVerifyResult::failedCount() const {
  int failed = 0;
  for (const TPackageVerdict &v : verdicts)
    failed += v.ok() ? 0 : 1;
  return failed;
}

// Packages that had no deep check add 0, the default of their verdict.
int TVerifyResult::pagesChecked() const {
  int pages = 0;
  for (const TPackageVerdict &v : verdicts)
    pages += v.pagesChecked;
  return pages;
}

int TVerifyResult::pagesFailed() const {
  int pages = 0;
  for (const TPackageVerdict &v : verdicts)
    pages += v.pagesFailed;
  return pages;
}

TPackageVerifier::TPackageVerifier(const QString &notaryCode, const TKeys &keys)
    : m_notaryCode(notaryCode), m_keys(keys) {}

TVerifyResult TPackageVerifier::VerifyFolder(const QString &folder, const TRunFeedback &feedback,
                                             const TVerifyHooks &hooks) const {
  TVerifyResult result;
  const QStringList files = ListPackageFiles(folder);
  result.anyPackage = !files.isEmpty();
  result.deep = m_deep != nullptr;
  for (const QString &file : files) {
    if (feedback.Cancelled()) {
      result.cancelled = true;
      break;
    }
    if (hooks.skip && hooks.skip(file))
      continue;
    feedback.Progress(file);
    TPackageVerdict verdict = VerifyPackage(folder, file, result.rows);
    if (m_deep && verdict.ok()) {
      const bool finished = DeepCheck(folder, verdict, feedback);
      if (!verdict.ok() || !finished)
        result.rows.removeLast();
      if (!finished) {
        result.cancelled = true;
        break;
      }
    }
    feedback.Log(verdict.line);
    for (const QString &line : verdict.deepLines)
      feedback.Log(line);
    if (hooks.judged)
      hooks.judged(verdict, verdict.ok() && !result.rows.isEmpty() ? &result.rows.last() : nullptr);
    result.verdicts << verdict;
  }
  if (result.deep)
    feedback.Log(TPackageDeepCheck::SummaryLine(result.pagesChecked(), result.pagesFailed()));
  // Only some packages name their office; the report shows one name for all.
  if (result.rows.size() > 1) {
    QString name;
    for (const TQC &row : result.rows)
      if (name.isEmpty())
        name = row.notary_name.trimmed();
    for (TQC &row : result.rows)
      if (row.notary_name.trimmed().isEmpty())
        row.notary_name = name;
  }
  return result;
}

bool TPackageVerifier::DeepCheck(const QString &folder, TPackageVerdict &verdict,
                                 const TRunFeedback &feedback) const {
  TRC4 rc4;
  rc4.SetKey(m_keys.PackageKey);
  TDeepProgress progress;
  progress.page = [&](int done, int total) { feedback.Pages(verdict.stem, done, total); };
  progress.cancelled = [&] { return feedback.Cancelled(); };
  const TDeepCheckResult deep =
      m_deep->Check(folder + QLatin1Char('/') + verdict.file,
                    PackagePasswordOfStem(rc4, verdict.stem), verdict.stem, progress);
  if (deep.cancelled)
    return false;
  verdict.deepChecked = true;
  verdict.pagesChecked = deep.pagesChecked;
  verdict.pagesFailed = deep.pagesFailed;
  verdict.deepFailures = deep.failures;
  verdict.deepPages = deep.pages;
  for (const TDeepFailure &failure : deep.failures)
    verdict.deepLines << TPackageDeepCheck::FailureLine(verdict.stem, failure);
  if (!deep.failures.isEmpty()) {
    verdict.code = deep.failures.first().code;
    verdict.line = verdict.deepLines.takeFirst();
  }
  verdict.deepLines << TPackageDeepCheck::PagesLine(verdict.stem, deep.pagesChecked,
                                                    deep.pagesFailed);
  return true;
}

TPackageVerdict TPackageVerifier::VerifyPackage(const QString &folder, const QString &fileName,
                                                TQCList &rows) const {
  TPackageVerdict verdict;
  verdict.file = fileName;
  verdict.stem = StemOfFileName(fileName);
  TQC row;
  QString detail;
  // An error without a code still says what could not be read.
  try {
    verdict.code = Check(folder + QLatin1Char('/') + fileName, verdict.stem, row, &detail);
  } catch (const QuillonError &e) {
    verdict.code = -1;
    detail = e.message();
  } catch (const std::exception &e) {
    verdict.code = -1;
    detail = QString::fromLocal8Bit(e.what());
  }
  if (verdict.code == 0) {
    // A failed check can leave row partly filled, so it is handed on only at code 0.
    rows << row;
    verdict.line = PackageSuccessLine(verdict.stem);
  } else if (verdict.code == kForeignOffice) {
    verdict.line = ForeignOfficeLine(verdict.stem);
  } else {
    verdict.line = InvalidPackageLine(verdict.stem, verdict.code, detail);
  }
  return verdict;
}

int TPackageVerifier::Check(const QString &path, const QString &stem, TQC &row,
                            QString *detail) const {
  if (stem.size() != 10 && stem.size() != 11)
    return 1;
  TRC4 rc4;
  rc4.SetKey(m_keys.PackageKey);
  TZipArchive zip;
  if (!zip.Open(path, TZipArchive::Mode::Read, PackagePasswordOfStem(rc4, stem))) {
    *detail = PackageOpenProblemText(zip.openProblem());
    return 2;
  }
  try {
    return CheckOpened(zip, stem, row, detail);
  } catch (const std::exception &) {
    // An entry that cannot be read, in a package whose password is not the one of its
    // name: the package could not be opened, and the operator is told why.
    if (!zip.PasswordFits()) {
      *detail = WrongPackagePasswordText();
      return 2;
    }
    // The password fits, so the fault lies in the package's content; VerifyPackage reports it as
    // -1 with this message.
    throw;
  }
}

int TPackageVerifier::CheckOpened(const TZipArchive &zip, const QString &stem, TQC &row,
                                  QString *detail) const {
  // Any password opens an entry stored without one, so this comes before anything is read.
  if (const QStringList plain = zip.UnencryptedEntries(); !plain.isEmpty()) {
    if (detail)
      *detail = UnencryptedEntriesText(plain);
    return kUnencryptedEntryCode;
  }
  // Nothing a package of a book cannot hold is read or looked up.
  if (const std::optional<TEntryFault> fault = FirstDirectoryFault(zip)) {
    if (detail)
      *detail = EntryFaultText(*fault);
    return fault->code;
  }
  TEditedOffice edited;
  try {
    edited = ReadEditedOffice(zip, m_keys);
  } catch (const QuillonError &e) {
    throw QuillonError(UnreadEntryText(kEditInfoEntry, e.message()));
  }
  // The office data the report would show are only those the editor writes.
  if (!edited.problem.isEmpty()) {
    if (detail)
      *detail = edited.problem;
    return kEditedOfficeCode;
  }
  const int documentIndex = zip.FindFirst(stem + QStringLiteral("*.bookinfo"));
  if (documentIndex < 0)
    return 3;
  const QString documentName = zip.EntryNames().value(documentIndex);
  QByteArray document;
  try {
    document = zip.ReadEntry(documentIndex, kMaxDocumentSize);
  } catch (const QuillonError &e) {
    // A wrong password reads no entry at all: that is told as the package not opening.
    if (!zip.PasswordFits())
      throw;
    if (detail)
      *detail = documentName + QStringLiteral(": ") + DamagedEntryText(e.message());
    return dcDamagedEntry;
  }
  const QStringList lines = SplitBookInfoLines(document);
  if (lines.isEmpty())
    return 4;

  const TEntryIndex names(zip.EntryNames());
  int code = 0;
  QString officeCode;
  int expectedPages = 0;
  int pages = 0;
  int missed = 0;
  TRowFiles rowFiles;
  TBookInfoVisitor visitor;
  visitor.office = [&](const TBookInfoOffice &office) {
    row = TQC();
    row.key.code = office.code;
    row.nin = office.nin;
    row.person_name = office.person_name;
    row.notary_name = office.notary_name;
    if (edited.present) {
      if (!edited.code.isEmpty())
        row.key.code = edited.code;
      if (!edited.notary_name.isEmpty())
        row.notary_name = edited.notary_name;
      if (!edited.person_name.isEmpty())
        row.person_name = edited.person_name;
    }
    officeCode = office.code;
    pages = 0;
    missed = 0;
    if (office.code != m_notaryCode)
      code = kForeignOffice;
    return code == 0;
  };
  visitor.book = [&](const TBookInfoBook &book) {
    bool ok = false;
    expectedPages = book.page_count.toInt(&ok);
    if (!ok)
      expectedPages = 0;
    if (book.notary_code != officeCode) {
      code = 5;
      return false;
    }
    row.key = {row.key.code, book.book_number, book.book_type, book.book_duplicated};
    row.row_count = PlainInteger(book.page_count);
    return true;
  };
  visitor.page = [&](const TBookInfoPage &page) {
    ++pages;
    // Any row duplicate mark will do.
    const TBookKey book{officeCode, row.key.number, row.key.type, row.key.duplicate};
    if (!names.HasJpegStartingWith(book.PageStem(page.page_number, {}))) {
      code = 6;
      return false;
    }
    rowFiles.Add(book, page.page_number, page.row_duplicated);
    switch (PlainInteger(page.quality_status)) {
    case 1: ++row.good_count; break;
    case 2: ++row.notbad_count; break;
    case 3: ++row.bad_count; break;
    default: break;
    }
    return true;
  };
  visitor.missed = [&] {
    ++missed;
    return true;
  };
  bool walked = false;
  try {
    walked = WalkBookInfoDocument(lines, visitor, m_keys);
  } catch (const QuillonError &e) {
    throw QuillonError(UnreadEntryText(documentName, e.message()));
  }
  if (!walked)
    return code;
  if (pages != expectedPages)
    return 8;
  // A deep run reads every image and tells each one without its row, and each row
  // without its image, itself.
  if (!m_deep) {
    if (const std::optional<TEntryFault> stray = FirstImageWithoutRow(zip.EntryNames(), rowFiles)) {
      if (detail)
        *detail = EntryFaultText(*stray);
      return stray->code;
    }
  }
  row.missed_count = missed;
  return 0;
}
