/*
 * Tests how an audit compares a book's stored digests and sizes with the files on disk, and how a
 * transaction scope ends. The fixture records one office and one book and writes four small files,
 * but stores no checksums; a test that needs them calls StoreValues before it damages anything.
 * Audit then reduces a run to pairs of kind and file, whose order is compared too. Tests also read
 * BooksFailingLastAudit, to see what a run left in the catalogue beyond the result it returned.
 */
#include "catalogue/SqlStatement.h"
#include "catalogue/TFixity.h"
#include "catalogue/TFixityAudit.h"
#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "core/BookKey.h"
#include "core/FileDigest.h"
#include "core/Keys.h"
#include "core/QuillonError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString kCode = QStringLiteral("00123");
const TBookKey kBook{kCode, QStringLiteral("0045"), QStringLiteral("N"), QString()};

// A recorded book of three pages and its document, with stored values.
class FixityAuditTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests may rely on the
  // office, the book, its rows and its files being there.
  void SetUp() override {
    dbFile = dir.filePath(QStringLiteral("notary_db.ldat"));
    ASSERT_TRUE(dm.OpenDatabase(dbFile)) << dm.lastError().toStdString();
    archive = dir.filePath(QStringLiteral("archive"));
    ASSERT_TRUE(dm.CreateNotary(kCode, "0012345679", QStringLiteral("علی رضایی"), archive, 5,
                                QStringLiteral("یک")));
    // Three pages, with 0 and 2 agreeing with the rows 000 to 002 made in the loop below.
    ASSERT_TRUE(dm.CreateBook({kCode, "0045", "N", ""}, "14030101", 3, 0, 2, false, {}));
    folder = TBookKey{kCode, "0045", "N", ""}.FolderPath(archive);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char *row : {"000", "001", "002"}) {
      TBookInfo bi;
      bi.book_number.setText("0045");
      bi.book_type.setText("N");
      bi.page_number.setText(QString::fromLatin1(row));
      bi.status = 1;
      ASSERT_TRUE(dm.CreatePage(kCode, bi));
      const QString name =
          TBookKey{kCode, "0045", "N", {}}.PageFileName(QString::fromLatin1(row), "");
      // The text holds the file's own name, so no two pages share a digest, and a test can later
      // restore a page byte for byte.
      Write(name, "page " + name.toUtf8());
      files << name;
    }
    // The document goes in last: tests use files[0] to files[2] for pages and files[3] for the
    // document.
    files << TBookKey{kCode, "0045", "N", ""}.DocumentFileName();
    Write(files.last(), "document");
  }

  // Replaces the whole content of an existing file. The name is taken relative to the book folder,
  // so it may lead into a subfolder or, with "..", to a neighbouring folder. A failed open returns
  // from this helper only; the calling test goes on with the failure noted.
  void Write(const QString &name, const QByteArray &bytes) {
    QFile file(QDir(folder).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Takes the values from the files as they are at this moment, so damage done before the call
  // would be stored as the right content.
  void StoreValues() {
    dm.InTransaction([&] { TFixity(dm).StoreBook(kBook, folder, files); });
  }

  // Findings as (kind, file), in the order reported.
  using Found = std::vector<std::pair<TFindingKind, QString>>;
  // By default it audits the whole office and stores nothing; with the third option set to true,
  // missing values are recorded.
  Found Audit(const TAuditOptions &options = {kCode, {}, false}) {
    const TAuditResult result = TFixityAudit(dm).Run(options);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    Found found;
    for (const TAuditFinding &f : result.findings)
      found.emplace_back(f.kind, f.file);
    return found;
  }

  // Declared before dm and so destroyed after it: the folder is removed only once the catalogue
  // object is gone.
  QTemporaryDir dir;
  QString dbFile;
  TdmNotary dm{TKeys::Defaults()};
  QString archive;
  QString folder;
  QStringList files; // three pages, then the document
};
} // namespace

TEST_F(FixityAuditTest, RecordedBookAuditsClean) {
  StoreValues();
  const QHash<QString, TFixityValue> values = TFixity(dm).BookValues(kBook);
  ASSERT_EQ(values.size(), 4);
  // The digest is taken again straight from the file, so the stored value is checked against the
  // disk and not against itself.
  const TFileDigest digest = DigestFile(QDir(folder).filePath(files[1]));
  EXPECT_EQ(values[files[1]].sha256, digest.sha256);
  EXPECT_EQ(values[files[1]].file_size, digest.size);

  // Empty options name no office, and the one recorded book is still found. The four files are
  // three pages and the document.
  const TAuditResult result = TFixityAudit(dm).Run({});
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.books, 1);
  EXPECT_EQ(result.files, 4);
  EXPECT_EQ(result.FindingCount(), 0);
  EXPECT_TRUE(TFixity(dm).BooksFailingLastAudit(kCode).isEmpty());
}

TEST_F(FixityAuditTest, EveryKindOfDamageIsReported) {
  StoreValues();
  // One byte flipped, one page deleted, a stray file added, the document removed.
  QFile page(QDir(folder).filePath(files[0]));
  ASSERT_TRUE(page.open(QIODevice::ReadWrite));
  QByteArray bytes = page.readAll();
  // Turns the "g" of "page" (0x67) into "f" (0x66). The size stays the same, so only the digest
  // can tell.
  bytes[2] = static_cast<char>(bytes[2] ^ 0x01);
  // readAll left the position at the end; without going back, the write would append a second
  // copy.
  page.seek(0);
  page.write(bytes);
  page.close();
  ASSERT_TRUE(QFile::remove(QDir(folder).filePath(files[1])));
  ASSERT_TRUE(QDir(folder).mkdir("sub"));
  Write("sub/stray.jpg", "stray");
  ASSERT_TRUE(QFile::remove(QDir(folder).filePath(files[3])));

  const Found found = Audit();
  // The order is part of the check: the changed file comes last although it is the book's first
  // page, so findings are not simply sorted by file.
  const Found expected{{TFindingKind::MissingPage, files[1]},
                       {TFindingKind::MissingDocument, files[3]},
                       {TFindingKind::ExtraFile, "sub/stray.jpg"},
                       {TFindingKind::ChangedFile, files[0]}};
  EXPECT_EQ(found, expected);
  EXPECT_EQ(TFixity(dm).BooksFailingLastAudit(kCode), QSet<QString>{"0045N"});

  // A page of the same size and other content is changed too.
  Write(files[2], QByteArray("page ") + QByteArray(files[2].toUtf8()).replace('2', '9'));
  // Each "2" of the name became "9", so the page now holds 001930045N009.jpg instead of
  // 001230045N002.jpg at equal length. It is the last finding because changed files close the list
  // and files[0] comes before it.
  EXPECT_EQ(Audit().back(), std::make_pair(TFindingKind::ChangedFile, files[2]));

  // Once the folder is gone, that alone is said.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  const Found gone = Audit();
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].first, TFindingKind::MissingFolder);
}

// Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so plainly
// reading either would never finish. Both stand under expected names, so they are neither missing
// nor extra.
TEST_F(FixityAuditTest, APageThatIsAFifoIsUnreadableNotAWaitForever) {
  StoreValues();
  const QString page = QDir(folder).filePath(files[1]);
  // The old file has to go first, because mkfifo fails on a name that exists; the same holds for
  // the link below.
  ASSERT_TRUE(QFile::remove(page));
  ASSERT_EQ(mkfifo(QFile::encodeName(page).constData(), 0600), 0);
  // And one that leads to a device of endless zeros.
  const QString document = QDir(folder).filePath(files[3]);
  ASSERT_TRUE(QFile::remove(document));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), document));
  const Found expected{{TFindingKind::UnreadableFile, files[1]},
                       {TFindingKind::UnreadableFile, files[3]}};
  EXPECT_EQ(Audit(), expected);
}

TEST_F(FixityAuditTest, CatalogueWithoutTheTableAuditsAsUncheckedThenRecordsMissingValues) {
  // A catalogue made before the fixity tables existed.
  SqlStatement(dm.handle(), "drop table BOOKLET_FIXITY").exec();
  SqlStatement(dm.handle(), "drop table BOOKLET_AUDIT").exec();
  // Reopening puts OpenDatabase before a catalogue that lacks both tables. It must open, still
  // list the book, and let values be stored later in this test.
  dm.CloseDatabase();
  ASSERT_TRUE(dm.OpenDatabase(dbFile)) << dm.lastError().toStdString();
  EXPECT_EQ(dm.LoadBook(kCode).size(), 1);

  Found found = Audit();
  ASSERT_EQ(found.size(), 4u);
  for (const auto &[kind, file] : found)
    EXPECT_EQ(kind, TFindingKind::NoChecksum) << file.toStdString();
  EXPECT_TRUE(TFixity(dm).BooksFailingLastAudit(kCode).isEmpty()) << "unchecked is not damaged";

  // Recording the missing values never overwrites one already stored.
  const QString first = QDir(folder).filePath(files[0]);
  // Only the first page gets a value, and its file is changed right after. The recording run
  // therefore meets one value that no longer fits and three that are missing.
  dm.InTransaction([&] { TFixity(dm).StoreValue(kBook, files[0], DigestFile(first)); });
  Write(files[0], "changed since");
  // The book filter ignores case: "0045n" finds book 0045N.
  const TAuditResult recorded = TFixityAudit(dm).Run({kCode, "0045n", true});
  // Stored checksums are listed but not counted, so four findings give a count of 1.
  EXPECT_EQ(recorded.FindingCount(), 1);
  ASSERT_EQ(recorded.findings.size(), 4);
  EXPECT_EQ(recorded.findings[0].kind, TFindingKind::ChangedFile);
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(recorded.findings[i].kind, TFindingKind::ChecksumStored);

  // With the old bytes back, an empty audit proves two things: the first value was not replaced by
  // the digest of "changed since", and the other three really were stored.
  Write(files[0], "page " + files[0].toUtf8());
  EXPECT_TRUE(Audit().empty());
}

TEST_F(FixityAuditTest, OfficeAndBookFiltersAndRemovedBooks) {
  StoreValues();
  // A filter that matches nothing yields zero books.
  EXPECT_EQ(TFixityAudit(dm).Run({QStringLiteral("00999"), {}, false}).books, 0);
  EXPECT_EQ(TFixityAudit(dm).Run({kCode, QStringLiteral("0046N"), false}).books, 0);
  EXPECT_EQ(TFixityAudit(dm).Run({kCode, QStringLiteral("0045N"), false}).books, 1);

  // Values are looked up by book key, so any left behind would be held against a later book with
  // the same key.
  ASSERT_TRUE(dm.RemoveBook({kCode, "0045", "N", ""}));
  EXPECT_TRUE(TFixity(dm).BookValues(kBook).isEmpty()) << "a removed book leaves no values";
}

// An import killed before its end leaves its temporary folder, or the book folder itself
// without a row; the audit of the office names each such folder, and only those.
TEST_F(FixityAuditTest, FoldersNoRecordedBookOwnsAreReported) {
  // With its values stored, book 0045N adds no findings, and whatever is reported comes from the
  // folders made below.
  StoreValues();
  const QString office = QDir(archive).filePath(kCode);
  // "0045n" differs from the recorded folder in case alone and still counts as unowned, so folder
  // names are matched exactly, unlike the book filter. This needs a file system that tells case
  // apart.
  for (const char *name : {"0046N_temp", "0045N_temp", "0047ZM", "0045n"})
    ASSERT_TRUE(QDir(office).mkpath(QLatin1String(name)));
  // The file inside gets no finding of its own; the folder is reported once.
  Write("../0046N_temp/IMG_1.jpg", "processed");
  // Another office's folder is its own audit's business.
  ASSERT_TRUE(QDir(archive).mkpath(QStringLiteral("00999/0001N")));

  const TAuditResult result = TFixityAudit(dm).Run({kCode, {}, false});
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  QStringList texts;
  for (const TAuditFinding &finding : result.findings) {
    EXPECT_EQ(finding.kind, TFindingKind::UnownedFolder);
    EXPECT_TRUE(finding.IsFailure());
    EXPECT_EQ(finding.book.code, kCode);
    texts << finding.Text();
  }
  const auto line = [&](const char *name) {
    return QStringLiteral("پوشه ") + QDir::toNativeSeparators(QDir(office).filePath(name)) +
           QStringLiteral(" به هیچ دفتر ثبت شده ای تعلق ندارد");
  };
  // Names are sorted by character code, which puts "0045N_temp" before "0045n", since "N" (0x4E)
  // is lower than "n" (0x6E).
  EXPECT_EQ(texts,
            (QStringList{line("0045N_temp"), line("0045n"), line("0046N_temp"), line("0047ZM")}));
  EXPECT_EQ(result.findings[0].KindName(), QStringLiteral("unowned-folder"));
  EXPECT_TRUE(TFixity(dm).BooksFailingLastAudit(kCode).isEmpty()) << "no recorded book is hurt";

  // The audit of one book looks at that book only.
  EXPECT_EQ(TFixityAudit(dm).Run({kCode, QStringLiteral("0045N"), false}).FindingCount(), 0);
}

// A book folder this user may not list would list as empty: it is said to be
// unreadable, not to have lost every page. The superuser lists any folder, so the
// audit runs in a child process as nobody.
TEST_F(FixityAuditTest, UnlistableFolderIsUnreadableNotEmpty) {
  StoreValues();
  // An open SQLite connection must not be carried across a fork, so the parent closes its own and
  // the child opens another.
  dm.CloseDatabase();
  const QFileDevice::Permissions all =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
      QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  // QTemporaryDir makes its folder for the owner alone. Another user must be able to enter it and
  // open the catalogue, or the child would end with 3 before any audit.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), all));
  for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(name), all));
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions()));
  const QString expected = QStringLiteral(" دفتر 0045 از نوع N: فولدر دفتر قابل خواندن نیست: ") +
                           QDir::toNativeSeparators(folder);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is dropped first, because a process that has given up the superuser may no longer
    // change it. When the tests run as an ordinary user nothing is switched, and the missing
    // permissions already apply.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(2);
    TdmNotary own{TKeys::Defaults()};
    if (!own.OpenDatabase(dbFile))
      _exit(3);
    const TAuditResult result = TFixityAudit(own).Run({kCode, {}, false});
    const bool said = result.ok && result.findings.size() == 1 &&
                      result.findings[0].kind == TFindingKind::UnreadableFolder &&
                      result.findings[0].Text() == expected &&
                      result.findings[0].KindName() == QStringLiteral("unreadable-folder");
    // The exit code carries the outcome, since an assertion failing in the child would not reach
    // the parent's test run. _exit also skips the destructors, one of which would remove the
    // parent's temporary folder.
    _exit(said ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Given back before the child's status is asserted, so that a failing test still leaves a folder
  // that can be removed.
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner));
  // WEXITSTATUS has a meaning only if the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no user to run as, 3: no catalogue, 1: other findings";
}

// CheckBook looks at one book and hands its findings to the caller. Unlike Run, it leaves the book
// out of the failing set even when a file has changed, as the last line shows.
TEST_F(FixityAuditTest, CheckBeforePackingStoresNothing) {
  TFixityAudit::TBookCheck check = TFixityAudit(dm).CheckBook(archive, kBook);
  EXPECT_FALSE(check.checked) << "a book without values";
  StoreValues();
  check = TFixityAudit(dm).CheckBook(archive, kBook);
  EXPECT_TRUE(check.checked);
  EXPECT_TRUE(check.findings.isEmpty());
  Write(files[1], "damaged");
  check = TFixityAudit(dm).CheckBook(archive, kBook);
  ASSERT_EQ(check.findings.size(), 1);
  EXPECT_EQ(check.findings[0].kind, TFindingKind::ChangedFile);
  EXPECT_EQ(check.findings[0].Text(),
            QStringLiteral(" دفتر 0045 از نوع N: فایل 001230045N001.jpg پس از ثبت تغییر کرده است"));
  EXPECT_TRUE(TFixity(dm).BooksFailingLastAudit(kCode).isEmpty());
}

TEST(TransactionScope, RollsBackUnlessCommitted) {
  QTemporaryDir dir;
  TdmNotary dm{TKeys::Defaults()};
  ASSERT_TRUE(dm.OpenDatabase(dir.filePath("notary_db.ldat")));
  // Called only after a scope has ended, because the same connection would also see its own
  // uncommitted rows.
  const auto count = [&] {
    SqlStatement q(dm.handle(), "select count(*) from NOTARY");
    q.step();
    return q.integer(0);
  };
  const auto add = [&](const char *code) {
    ASSERT_TRUE(dm.CreateNotary(code, "0012345679", "p", "/a", 1, "n"));
  };
  {
    TTransactionScope scope(dm);
    add("00001");
  }
  EXPECT_EQ(count(), 0) << "left without a commit";
  try {
    TTransactionScope scope(dm);
    add("00002");
    // Unwinding destroys the scope before the handler is entered, so the rollback is done by the
    // time the rows are counted.
    throw QuillonError("early exit");
  } catch (const QuillonError &) {
  }
  EXPECT_EQ(count(), 0) << "left by an exception";
  {
    TTransactionScope scope(dm);
    add("00003");
    scope.Commit();
    EXPECT_TRUE(scope.Committed());
  }
  EXPECT_EQ(count(), 1);
  // Nothing is left open: a new transaction begins.
  TTransactionScope again(dm);
  again.Commit();
}
