#include "catalogue/CatalogueBackup.h"
#include "catalogue/SqlStatement.h"
#include "catalogue/TBookJournal.h"
#include "catalogue/TBookRemoval.h"
#include "catalogue/TFixityAudit.h"
#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "core/FileDigest.h"
#include "core/KavoGlobal.h"
#include "core/OsUtils.h"
#include "support/PageRecords.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {
const QString kCode = QStringLiteral("00123");

class BookJournalTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(OpenTestCatalogue(dm, dir));
    archive = dir.filePath(QStringLiteral("archive"));
    ASSERT_TRUE(dm.CreateNotary(kCode, "0012345679", "Ali", archive, 3, "One"));
  }

  // A book of two pages recorded as the recorder does: rows and event in one transaction.
  void Record(const TBookKey &book) {
    TTransactionScope transaction(dm);
    ASSERT_TRUE(dm.CreateBook(book, QStringLiteral("14050101"), 2, 1, 3, false, {2}));
    for (const char *row : {"001", "003"}) {
      TBookInfo page = PageRecord(book.number, book.type, row, book.duplicate);
      page.status = row[2] == '1' ? 1 : 3;
      page.CameraModel.setText(QStringLiteral("Canon EOS 80D"));
      ASSERT_TRUE(dm.CreatePage(kCode, page));
    }
    TBookJournal(dm).BookRecorded(book, QStringLiteral("statement"));
    transaction.Commit();
  }

  int64_t Events() {
    SqlStatement q(dm.handle(), "select count(*) from BOOKLET_EVENT");
    q.step();
    return q.integer(0);
  }

  // Runs each statement of a batch split at ";".
  void Exec(const char *sql) {
    for (const QString &statement : QString::fromUtf8(sql).split(QLatin1Char(';')))
      if (!statement.trimmed().isEmpty())
        SqlStatement(dm.handle(), statement.toUtf8().constData()).exec();
  }

  QString WriteFile(const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  QTemporaryDir dir;
  QString archive;
  TdmNotary dm{TKeys::Defaults()};
  const TBookKey book{kCode, QStringLiteral("0045"), QStringLiteral("N"), QString()};
  const TBookKey other{kCode, QStringLiteral("0046"), QStringLiteral("N"), QString()};
};
} // namespace

TEST_F(BookJournalTest, RecordingTellsTheBookAndEveryEventCarriesItsPlace) {
  ASSERT_NO_FATAL_FAILURE(Record(book));
  ASSERT_NO_FATAL_FAILURE(Record(other));
  const QVector<TBookEvent> events = TBookJournal(dm).History(kCode);
  ASSERT_EQ(events.size(), 2);
  const TBookEvent &first = events.back();
  EXPECT_EQ(events.front().book, other) << "newest first";
  EXPECT_EQ(first.book, book);
  EXPECT_EQ(first.kind, TEventKind::BookRecorded);
  EXPECT_EQ(first.outcome, QStringLiteral("success"));
  EXPECT_EQ(first.solarDate.size(), 8);
  EXPECT_TRUE(first.utc.endsWith(QLatin1Char('Z')));
  EXPECT_EQ(first.user, OsUtils::UserName());
  EXPECT_EQ(first.version, GetAppVersion());
  const QJsonObject d = first.Details();
  EXPECT_EQ(d.value("pages").toInt(), 2);
  EXPECT_EQ(d.value("good").toInt(), 1);
  EXPECT_EQ(d.value("unsuitable").toInt(), 1);
  EXPECT_EQ(d.value("missed_rows").toArray(), QJsonArray{2});
  EXPECT_EQ(d.value("cameras").toArray(), QJsonArray{"Canon EOS 80D"});
  EXPECT_EQ(d.value("head_statement").toString(), QStringLiteral("statement"));

  EXPECT_EQ(first.sequence, 1);
  EXPECT_EQ(first.previousHash, QString(64, QLatin1Char('0')));
  EXPECT_EQ(events.front().previousHash, first.hash);
  EXPECT_EQ(TBookJournal(dm).Head(kCode), events.front().hash);
  EXPECT_TRUE(TBookJournal(dm).CheckChain(kCode).ok);
  EXPECT_EQ(TBookJournal(dm).CheckChain(kCode).events, 2);
  EXPECT_TRUE(TBookJournal(dm).Head(QStringLiteral("00999")).isEmpty()) << "one chain per office";
}

// A changed, a removed and a reordered event are each found, by the chain check and by the
// audit, which names the book and the first event that does not fit.
TEST_F(BookJournalTest, TheAuditFindsAChangedARemovedAndAReorderedEvent) {
  struct TCase {
    const char *name;
    const char *tamper;
    TChainCheck::Fault fault;
    int64_t firstMisfit;
    const char *bookNamed;
  };
  const TCase cases[] = {
      {"changed",
       "update BOOKLET_EVENT set details = replace(details, '\"pages\":2', '\"pages\":3') "
       "where seq = 2",
       TChainCheck::Fault::Changed, 2, "0046N"},
      {"removed", "delete from BOOKLET_EVENT where seq = 2", TChainCheck::Fault::Removed, 3,
       "0045N"},
      {"reordered",
       "create temp table moved as select * from BOOKLET_EVENT where seq in (2, 3);"
       "update BOOKLET_EVENT set seq = -seq where seq in (2, 3);"
       "update BOOKLET_EVENT set (seq, book_number, book_type, book_duplicated, event_date, "
       "event_utc, user_name, program_version, kind, details, outcome, prev_hash, hash) = "
       "(select seq, book_number, book_type, book_duplicated, event_date, event_utc, user_name, "
       "program_version, kind, details, outcome, prev_hash, hash from moved where "
       "moved.event_id <> BOOKLET_EVENT.event_id) where seq < 0;"
       "drop table moved",
       TChainCheck::Fault::Reordered, 3, "0045N"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    Exec("delete from BOOKLET_EVENT");
    Exec("delete from BOOKLET");
    Exec("delete from BOOKLET_PAGE");
    Exec("delete from BOOKLET_MISSED_ROWS");
    ASSERT_NO_FATAL_FAILURE(Record(book));
    ASSERT_NO_FATAL_FAILURE(Record(other));
    TBookJournal(dm).Append(book, TEventKind::BookAudited, {{"failures", 0}},
                            QStringLiteral("pass"));
    TBookJournal(dm).Append(other, TEventKind::BookAudited, {{"failures", 0}},
                            QStringLiteral("pass"));
    ASSERT_TRUE(TBookJournal(dm).CheckChain(kCode).ok);

    Exec(c.tamper);
    const TChainCheck check = TBookJournal(dm).CheckChain(kCode);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.event.sequence, c.firstMisfit);
    EXPECT_TRUE(check.message.contains(QLatin1String(c.bookNamed))) << check.message.toStdString();
    EXPECT_TRUE(check.message.contains(QStringLiteral("رویداد شماره %1 ").arg(c.firstMisfit)))
        << check.message.toStdString();

    const TAuditResult audit = TFixityAudit(dm).Run({kCode, {}, false});
    ASSERT_TRUE(audit.ok) << audit.error.toStdString();
    const auto found =
        std::find_if(audit.findings.begin(), audit.findings.end(),
                     [](const TAuditFinding &f) { return f.kind == TFindingKind::HistoryChanged; });
    ASSERT_NE(found, audit.findings.end());
    EXPECT_EQ(found->Text(), check.message);
    EXPECT_TRUE(found->IsFailure());
  }
}

TEST_F(BookJournalTest, AnAuditIsToldWithItsFindings) {
  ASSERT_NO_FATAL_FAILURE(Record(book));
  const TAuditResult audit = TFixityAudit(dm).Run({kCode, {}, false});
  ASSERT_TRUE(audit.ok);
  const TBookEvent last = TBookJournal(dm).History(kCode, &book).front();
  EXPECT_EQ(last.kind, TEventKind::BookAudited);
  EXPECT_EQ(last.outcome, QStringLiteral("fail")) << "the book folder is not there";
  const QJsonArray findings = last.Details().value("findings").toArray();
  ASSERT_EQ(findings.size(), 1);
  EXPECT_EQ(findings[0].toObject().value("kind").toString(), QStringLiteral("missing-folder"));
  EXPECT_TRUE(TBookJournal(dm).CheckChain(kCode).ok);
}

// The removal closes the book's history, which stays; the backups made while the book was
// recorded belong to it, later ones do not.
TEST_F(BookJournalTest, ABooksHistorySurvivesItsRemoval) {
  ASSERT_NO_FATAL_FAILURE(Record(book));
  ASSERT_NO_FATAL_FAILURE(Record(other));
  const QString copy = WriteFile(QStringLiteral("copy.ldat"), "copy");
  ASSERT_TRUE(RecordBackupInHistory(dm, copy, nullptr));
  const TRemovalResult removal = TBookRemoval(dm, archive).Remove(book);
  ASSERT_TRUE(removal.ok) << removal.message.toStdString();
  ASSERT_TRUE(RecordBackupInHistory(dm, copy, nullptr));

  const QVector<TBookEvent> history = TBookJournal(dm).History(kCode, &book);
  ASSERT_EQ(history.size(), 3);
  EXPECT_EQ(history[0].kind, TEventKind::BookRemoved);
  EXPECT_EQ(history[0].Details().value("pages").toInt(), 2);
  EXPECT_EQ(history[1].kind, TEventKind::CatalogueBackedUp);
  EXPECT_TRUE(history[1].OfWholeOffice());
  EXPECT_EQ(history[2].kind, TEventKind::BookRecorded);
  EXPECT_EQ(TBookJournal(dm).History(kCode, &other).size(), 3) << "both backups, its recording";
  EXPECT_TRUE(TBookJournal(dm).CheckChain(kCode).ok);
}

// An event that cannot be written makes its operation fail with the reason, and the
// operation leaves nothing; an operation that fails leaves no event.
TEST_F(BookJournalTest, NoOperationWithoutItsEventAndNoEventWithoutItsOperation) {
  ASSERT_NO_FATAL_FAILURE(Record(book));
  const int64_t before = Events();
  SqlStatement(dm.handle(), "create trigger refuse before insert on BOOKLET_EVENT begin "
                            "select raise(abort, 'journal refused'); end")
      .exec();

  const TRemovalResult removal = TBookRemoval(dm, archive).Remove(book);
  EXPECT_FALSE(removal.ok);
  EXPECT_TRUE(removal.message.contains(QStringLiteral("رویداد در تاریخچه دفتر ثبت نشد")));
  EXPECT_TRUE(removal.message.contains(QStringLiteral("journal refused")));
  EXPECT_TRUE(dm.BookExists(book));

  const QString package = WriteFile(QStringLiteral("001230045N.zip"), "package");
  QString error;
  EXPECT_FALSE(TBookJournal(dm).MarkExported(book, package, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("journal refused")));
  EXPECT_FALSE(dm.LoadBook(kCode).front().exported);

  CatalogueBackup backup(dm, dir.path(), dir.filePath(QStringLiteral("DB_BACKUPS")));
  const CatalogueBackup::Result made = backup.MakeBackup();
  EXPECT_FALSE(made.ok);
  EXPECT_TRUE(made.error.contains(QStringLiteral("journal refused")));
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("DB_BACKUPS")))
                  .entryList({QStringLiteral("*.ldat")}, QDir::Files)
                  .isEmpty())
      << "no backup the history does not tell of";
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("LastBackup.Txt"))));
  Exec("drop trigger refuse");

  // A package that cannot be read is not marked exported, and told of by nobody.
  EXPECT_FALSE(TBookJournal(dm).MarkExported(book, dir.filePath(QStringLiteral("none.zip"))));
  EXPECT_FALSE(dm.LoadBook(kCode).front().exported);
  EXPECT_EQ(Events(), before);
}

TEST_F(BookJournalTest, APackageAndABackupAreToldWithTheirDigests) {
  ASSERT_NO_FATAL_FAILURE(Record(book));
  const QString package = WriteFile(QStringLiteral("001230045N.zip"), "package bytes");
  ASSERT_TRUE(TBookJournal(dm).MarkExported(book, package));
  EXPECT_TRUE(dm.LoadBook(kCode).front().exported);
  const TBookEvent built = TBookJournal(dm).History(kCode, &book).front();
  EXPECT_EQ(built.kind, TEventKind::PackageBuilt);
  const TFileDigest digest = DigestFile(package);
  EXPECT_EQ(built.Details().value("name").toString(), QStringLiteral("001230045N.zip"));
  EXPECT_EQ(built.Details().value("folder").toString(), QDir::toNativeSeparators(dir.path()));
  EXPECT_EQ(built.Details().value("size").toInteger(), digest.size);
  EXPECT_EQ(built.Details().value("sha256").toString(), digest.sha256);

  ASSERT_TRUE(dm.CreateNotary("00124", "0012345679", "Reza", archive, 3, "Two"));
  CatalogueBackup backup(dm, dir.path(), dir.filePath(QStringLiteral("DB_BACKUPS")));
  const CatalogueBackup::Result made = backup.MakeBackup();
  ASSERT_TRUE(made.ok) << made.error.toStdString();
  for (const QString &code : {kCode, QStringLiteral("00124")}) {
    const TBookEvent copied = TBookJournal(dm).History(code).front();
    EXPECT_EQ(copied.kind, TEventKind::CatalogueBackedUp) << code.toStdString();
    EXPECT_EQ(copied.Details().value("sha256").toString(), DigestFile(made.fileName).sha256);
  }
}

// A catalogue made before the history opens with it and keeps every row it had.
TEST_F(BookJournalTest, AnOlderCatalogueGainsTheTableAndKeepsItsRows) {
  ASSERT_NO_FATAL_FAILURE(Record(book));
  Exec("drop table BOOKLET_EVENT");
  const auto counts = [this] {
    QStringList values;
    for (const char *sql :
         {"select count(*) from NOTARY", "select count(*) from BOOKLET",
          "select count(*) from BOOKLET_PAGE", "select count(*) from BOOKLET_MISSED_ROWS"}) {
      SqlStatement q(dm.handle(), sql);
      q.step();
      values << q.text(0);
    }
    return values;
  };
  const QStringList before = counts();
  EXPECT_EQ(before, (QStringList{"1", "1", "2", "1"}));
  dm.CloseDatabase();
  ASSERT_TRUE(OpenTestCatalogue(dm, dir));
  EXPECT_EQ(counts(), before);
  EXPECT_EQ(Events(), 0);
  ASSERT_NO_FATAL_FAILURE(Record(other));
  EXPECT_EQ(Events(), 1);
}

TEST_F(BookJournalTest, KindsHaveTheirPreservationWordsAndPersianDetails) {
  const std::pair<TEventKind, const char *> words[] = {
      {TEventKind::BookRecorded, "ingestion"},
      {TEventKind::PageReplaced, "modification"},
      {TEventKind::PackageBuilt, "dissemination"},
      {TEventKind::BookAudited, "fixity check"},
      {TEventKind::BookRemoved, "deletion"},
      {TEventKind::OfficeDataRewritten, "metadata modification"},
      {TEventKind::CatalogueBackedUp, "replication"},
  };
  for (const auto &[kind, word] : words) {
    EXPECT_EQ(PreservationEventType(kind), QLatin1String(word));
    TEventKind back;
    ASSERT_TRUE(EventKindOfName(EventKindName(kind), &back));
    EXPECT_EQ(back, kind);
    EXPECT_FALSE(EventKindText(kind).isEmpty());
  }
  ASSERT_NO_FATAL_FAILURE(Record(book));
  const THistoryRow row = HistoryRowOf(TBookJournal(dm).History(kCode).front());
  EXPECT_EQ(row.kind, QStringLiteral("ورود دفتر"));
  EXPECT_EQ(row.outcome, QStringLiteral("انجام شد"));
  EXPECT_EQ(row.book, QStringLiteral("0045N"));
  EXPECT_TRUE(row.details.contains(QStringLiteral("ردیفهای جا افتاده: 2")));
  EXPECT_TRUE(row.details.contains(QStringLiteral("تأیید سردفتر: statement")));
}

// An event of a kind a later version writes is no change to the chain: this copy checks it
// by the name it was stored under and shows it as it is.
TEST_F(BookJournalTest, AKindOfALaterVersionKeepsTheChainSound) {
  ASSERT_NO_FATAL_FAILURE(Record(book));
  TBookEvent later = TBookJournal(dm).History(kCode).front();
  later.kindName = QStringLiteral("later-kind");
  SqlStatement q(dm.handle(), "update BOOKLET_EVENT set kind = ?, hash = ? where event_id = ?");
  q.bind(1, later.kindName).bind(2, later.ContentHash()).bind(3, later.id);
  q.exec();
  EXPECT_TRUE(TBookJournal(dm).CheckChain(kCode).ok);
  const TBookEvent read = TBookJournal(dm).History(kCode).front();
  EXPECT_FALSE(read.KnownKind());
  EXPECT_EQ(HistoryRowOf(read).kind, QStringLiteral("later-kind"));
  EXPECT_EQ(EventJson(read).value("kind").toString(), QStringLiteral("later-kind"));
  EXPECT_EQ(EventJson(read).value("event_type").toString(), QString());
}
