#include "catalogue/TBookJournal.h"

#include "catalogue/BookKeySql.h"
#include "catalogue/SqlCipher.h"
#include "catalogue/TFixity.h"
#include "catalogue/TdmNotary.h"
#include "core/FileDigest.h"
#include "core/KavoGlobal.h"
#include "core/OsUtils.h"
#include "core/QuillonError.h"
#include "core/SolarUtl.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <exception>
#include <limits>

namespace {

// book_number is empty for an event of the whole office (a backup). The chain of
// an office is its events in event_id order; seq numbers them from 1, and the
// unique index keeps two writers from both taking the same place.
const char kCreateTable[] = R"SQL(
CREATE TABLE IF NOT EXISTS BOOKLET_EVENT (
  event_id INTEGER PRIMARY KEY AUTOINCREMENT,
  notary_code VARCHAR(5) NOT NULL,
  seq INTEGER NOT NULL,
  book_number VARCHAR(5) NOT NULL,
  book_type VARCHAR(1) NOT NULL,
  book_duplicated VARCHAR(1) NOT NULL,
  event_date VARCHAR(8) NOT NULL,
  event_utc VARCHAR(20) NOT NULL,
  user_name NVARCHAR(255) NOT NULL,
  program_version VARCHAR(32) NOT NULL,
  kind VARCHAR(32) NOT NULL,
  details NVARCHAR NOT NULL,
  outcome VARCHAR(16) NOT NULL,
  prev_hash VARCHAR(64) NOT NULL,
  hash VARCHAR(64) NOT NULL
);
CREATE INDEX IF NOT EXISTS eventIdx1 ON BOOKLET_EVENT
  (notary_code, book_number, book_type, book_duplicated);
CREATE UNIQUE INDEX IF NOT EXISTS eventIdx2 ON BOOKLET_EVENT (notary_code, seq);
)SQL";

#define QUILLON_EVENT_COLUMNS                                                                      \
  "select event_id, seq, notary_code, book_number, book_type, book_duplicated, event_date, "       \
  "event_utc, user_name, program_version, kind, details, outcome, prev_hash, hash "                \
  "from BOOKLET_EVENT "

// What the first event of a chain follows.
const QString kGenesis = QString(64, QLatin1Char('0'));

struct TKindName {
  TEventKind kind;
  const char *name;
  const char *preservation;
};
const TKindName kKinds[] = {
    {TEventKind::BookRecorded, "book-recorded", "ingestion"},
    {TEventKind::PageReplaced, "page-replaced", "modification"},
    {TEventKind::PackageBuilt, "package-built", "dissemination"},
    {TEventKind::BookAudited, "book-audited", "fixity check"},
    {TEventKind::BookRemoved, "book-removed", "deletion"},
    {TEventKind::OfficeDataRewritten, "office-data-rewritten", "metadata modification"},
    {TEventKind::CatalogueBackedUp, "catalogue-backed-up", "replication"},
};

QString NotWritten(const QString &reason) {
  return QStringLiteral("رویداد در تاریخچه دفتر ثبت نشد:\r") + reason;
}

TBookEvent EventOf(const SqlStatement &q) {
  TBookEvent e;
  e.id = q.integer(0);
  e.sequence = q.integer(1);
  e.book = {q.text(2), q.text(3), q.text(4), q.text(5)};
  e.solarDate = q.text(6);
  e.utc = q.text(7);
  e.user = q.text(8);
  e.version = q.text(9);
  e.kindName = q.text(10);
  EventKindOfName(e.kindName, &e.kind);
  e.details = q.text(11);
  e.outcome = q.text(12);
  e.previousHash = q.text(13);
  e.hash = q.text(14);
  return e;
}

} // namespace

QString SolarDateShown(const QString &solarDate) {
  if (solarDate.size() != 8)
    return solarDate;
  return solarDate.left(4) + QLatin1Char('/') + solarDate.mid(4, 2) + QLatin1Char('/') +
         solarDate.mid(6, 2);
}

namespace {

QString LeftToRight(const QString &text) {
  return QChar(0x2066) + text + QChar(0x2069);
}

QString BookName(const TBookEvent &e) {
  return e.OfWholeOffice() ? QStringLiteral("کل دفترخانه ") + e.book.code
                           : QStringLiteral("دفتر ") + e.book.FolderName();
}

QString EventName(const TBookEvent &e) {
  return QStringLiteral("رویداد شماره %1 (%2، %3)")
      .arg(e.sequence)
      .arg(e.KnownKind() ? EventKindText(e.kind) : e.kindName, SolarDateShown(e.solarDate));
}

QString QualityText(int quality) {
  switch (quality) {
  case 1: return QStringLiteral("خوب");
  case 2: return QStringLiteral("قابل قبول");
  case 3: return QStringLiteral("نامناسب");
  default: break;
  }
  return QStringLiteral("نامعلوم");
}

QString LightText(int status) {
  switch (status) {
  case 0: return QStringLiteral("سبز");
  case 1: return QStringLiteral("زرد");
  case 2: return QStringLiteral("قرمز");
  default: break;
  }
  return QStringLiteral("نامعلوم");
}

QString FileValueText(const QJsonObject &o) {
  return QStringLiteral("%1 بایت، SHA-256: %2")
      .arg(o.value(QLatin1String("size")).toInteger())
      .arg(LeftToRight(o.value(QLatin1String("sha256")).toString()));
}

QString PageStateText(const QJsonObject &o) {
  return FileValueText(o) + QStringLiteral("، کیفیت: ") +
         QualityText(o.value(QLatin1String("quality")).toInt()) + QStringLiteral("، نور: ") +
         LightText(o.value(QLatin1String("light")).toInt()) + QStringLiteral("، وضوح: ") +
         LightText(o.value(QLatin1String("blur")).toInt());
}

QString Joined(const QJsonArray &values) {
  QStringList parts;
  for (const QJsonValue &v : values)
    parts << (v.isString() ? v.toString() : QString::number(v.toInteger()));
  return parts.join(QStringLiteral("، "));
}

QString OfficeText(const QJsonObject &o) {
  QStringList parts;
  for (const char *key : {"code", "name", "person", "nin"})
    if (const QString value = o.value(QLatin1String(key)).toString(); !value.isEmpty())
      parts << value;
  return parts.join(QStringLiteral("، "));
}

QJsonObject FileJson(const QString &path) {
  const TFileDigest digest = DigestFile(path);
  if (!digest.read)
    throw QuillonError(QStringLiteral("فایل قابل خواندن نیست: ") + QDir::toNativeSeparators(path));
  const QFileInfo file(path);
  return {{"name", file.fileName()},
          {"folder", QDir::toNativeSeparators(file.absolutePath())},
          {"size", static_cast<qint64>(digest.size)},
          {"sha256", digest.sha256}};
}

} // namespace

QString EventKindName(TEventKind kind) {
  for (const TKindName &k : kKinds)
    if (k.kind == kind)
      return QLatin1String(k.name);
  return {};
}

QString PreservationEventType(TEventKind kind) {
  for (const TKindName &k : kKinds)
    if (k.kind == kind)
      return QLatin1String(k.preservation);
  return {};
}

bool EventKindOfName(const QString &name, TEventKind *kind) {
  for (const TKindName &k : kKinds)
    if (name == QLatin1String(k.name)) {
      *kind = k.kind;
      return true;
    }
  return false;
}

QString EventKindText(TEventKind kind) {
  switch (kind) {
  case TEventKind::BookRecorded: return QStringLiteral("ورود دفتر");
  case TEventKind::PageReplaced: return QStringLiteral("جایگزینی تصویر صفحه");
  case TEventKind::PackageBuilt: return QStringLiteral("ساخت فایل ارسال");
  case TEventKind::BookAudited: return QStringLiteral("بررسی سلامت فایلها");
  case TEventKind::BookRemoved: return QStringLiteral("حذف دفتر");
  case TEventKind::OfficeDataRewritten:
    return QStringLiteral("ویرایش اطلاعات دفترخانه در فایل ارسال");
  case TEventKind::CatalogueBackedUp: return QStringLiteral("تهیه نسخه پشتیبان");
  }
  return {};
}

QString EventOutcomeText(const QString &outcome) {
  if (outcome == QLatin1String("success"))
    return QStringLiteral("انجام شد");
  if (outcome == QLatin1String("pass"))
    return QStringLiteral("سالم");
  if (outcome == QLatin1String("fail"))
    return QStringLiteral("دارای ایراد");
  return outcome;
}

QStringList EventDetailLines(const TBookEvent &event) {
  const QJsonObject d = event.Details();
  // A later version's event: its details as they are.
  if (!event.KnownKind())
    return {event.details};
  const auto text = [&d](const char *key) { return d.value(QLatin1String(key)).toString(); };
  const auto number = [&d](const char *key) { return d.value(QLatin1String(key)).toInteger(); };
  QStringList lines;
  switch (event.kind) {
  case TEventKind::BookRecorded: {
    lines << QStringLiteral("تعداد تصاویر: %1 (ردیف %2 تا %3)")
                 .arg(number("pages"))
                 .arg(number("first_row"))
                 .arg(number("last_row"));
    lines << QStringLiteral("کیفیت خوب: %1، قابل قبول: %2، نامناسب: %3")
                 .arg(number("good"))
                 .arg(number("acceptable"))
                 .arg(number("unsuitable"));
    const QJsonArray missed = d.value(QLatin1String("missed_rows")).toArray();
    lines << (missed.isEmpty() ? QStringLiteral("ردیف جا افتاده ندارد")
                               : QStringLiteral("ردیفهای جا افتاده: ") + Joined(missed));
    const QJsonArray cameras = d.value(QLatin1String("cameras")).toArray();
    lines << QStringLiteral("دوربین ها: ") +
                 (cameras.isEmpty() ? QStringLiteral("نامعلوم") : Joined(cameras));
    lines << QStringLiteral("تأیید سردفتر: ") + text("head_statement");
    const QJsonObject document = d.value(QLatin1String("document")).toObject();
    if (!document.isEmpty())
      lines << QStringLiteral("فایل مشخصات ") + document.value(QLatin1String("name")).toString() +
                   QStringLiteral(": ") + FileValueText(document);
    break;
  }
  case TEventKind::PageReplaced:
    lines << QStringLiteral("ردیف: ") + text("row") + text("row_duplicated");
    lines << QStringLiteral("تصویر پیشین: ") +
                 PageStateText(d.value(QLatin1String("old")).toObject());
    lines << QStringLiteral("تصویر جدید: ") +
                 PageStateText(d.value(QLatin1String("new")).toObject());
    break;
  case TEventKind::PackageBuilt:
  case TEventKind::CatalogueBackedUp:
    lines << (event.kind == TEventKind::PackageBuilt ? QStringLiteral("فایل ارسال: ")
                                                     : QStringLiteral("فایل پشتیبان: ")) +
                 text("name");
    lines << QStringLiteral("فولدر: ") + LeftToRight(text("folder"));
    lines << QStringLiteral("اندازه: ") + FileValueText(d);
    break;
  case TEventKind::BookAudited: {
    const QJsonArray findings = d.value(QLatin1String("findings")).toArray();
    if (findings.isEmpty())
      lines << QStringLiteral("موردی یافت نشد");
    else
      lines << QStringLiteral("موارد یافت شده: %1").arg(findings.size());
    for (const QJsonValue &f : findings)
      lines << f.toObject().value(QLatin1String("text")).toString();
    break;
  }
  case TEventKind::BookRemoved:
    lines << QStringLiteral("تعداد تصاویر: %1").arg(number("pages"));
    lines << QStringLiteral("فولدر: ") + LeftToRight(text("folder"));
    break;
  case TEventKind::OfficeDataRewritten:
    lines << QStringLiteral("فایل پیشین: ") + LeftToRight(text("old_file"));
    lines << QStringLiteral("فایل جدید: ") + LeftToRight(text("new_file"));
    lines << QStringLiteral("اطلاعات پیشین دفترخانه: ") +
                 OfficeText(d.value(QLatin1String("old_office")).toObject());
    lines << QStringLiteral("اطلاعات جدید دفترخانه: ") +
                 OfficeText(d.value(QLatin1String("new_office")).toObject());
    break;
  }
  return lines;
}

THistoryRow HistoryRowOf(const TBookEvent &event) {
  THistoryRow row;
  row.date = SolarDateShown(event.solarDate);
  const QDateTime utc = QDateTime::fromString(event.utc, Qt::ISODate);
  row.time = (utc.isValid() ? utc.toUTC().time().toString(QStringLiteral("HH:mm:ss")) : event.utc) +
             QStringLiteral(" UTC");
  row.book = event.OfWholeOffice() ? QStringLiteral("کل دفترخانه") : event.book.FolderName();
  row.kind = event.KnownKind() ? EventKindText(event.kind) : event.kindName;
  row.outcome = EventOutcomeText(event.outcome);
  row.user = event.user;
  row.version = event.version;
  row.details = EventDetailLines(event);
  return row;
}

QJsonObject EventJson(const TBookEvent &event) {
  return {{"sequence", static_cast<qint64>(event.sequence)},
          {"office", event.book.code},
          {"book", event.OfWholeOffice() ? QString() : event.book.FolderName()},
          {"kind", event.kindName},
          {"event_type", event.KnownKind() ? PreservationEventType(event.kind) : QString()},
          {"solar_date", event.solarDate},
          {"utc", event.utc},
          {"user", event.user},
          {"program_version", event.version},
          {"outcome", event.outcome},
          {"details", event.Details()},
          {"previous_hash", event.previousHash},
          {"hash", event.hash}};
}

QJsonObject TBookEvent::Details() const {
  return QJsonDocument::fromJson(details.toUtf8()).object();
}

QString TBookEvent::ContentHash() const {
  // A JSON array keeps every field apart from the next, whatever they hold.
  const QJsonArray content{book.code,
                           static_cast<qint64>(sequence),
                           book.number,
                           book.type,
                           book.duplicate,
                           solarDate,
                           utc,
                           user,
                           version,
                           kindName,
                           details,
                           outcome,
                           previousHash};
  return QString::fromLatin1(
      QCryptographicHash::hash(QJsonDocument(content).toJson(QJsonDocument::Compact),
                               QCryptographicHash::Sha256)
          .toHex());
}

QString ChainHeadText(const QString &head) {
  if (head.isEmpty())
    return QStringLiteral("تاریخچه دفترخانه هنوز رویدادی ندارد");
  return QStringLiteral("سر زنجیره تاریخچه دفترخانه: ") + LeftToRight(head);
}

TBookJournal::TBookJournal(TdmNotary &dm) : m_dm(dm) {}

void TBookJournal::CreateTable(sqlite3 *db) {
  char *error = nullptr;
  if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, &error) != SQLITE_OK) {
    const QString text = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    throw QuillonError(text);
  }
}

TBookEvent TBookJournal::Append(const TBookKey &book, TEventKind kind, const QJsonObject &details,
                                const QString &outcome) {
  TBookEvent event;
  try {
    m_dm.InTransaction([&] {
      const QDateTime now = QDateTime::currentDateTimeUtc();
      event.book = book;
      event.solarDate = SolarDateText(now.toLocalTime(), QString(), true);
      event.utc = now.toString(Qt::ISODate);
      event.user = OsUtils::UserName();
      event.version = GetAppVersion();
      event.kind = kind;
      event.kindName = EventKindName(kind);
      event.details = QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact));
      event.outcome = outcome;
      event.sequence = 1;
      event.previousHash = kGenesis;
      {
        SqlStatement last(m_dm.handle(), "select seq, hash from BOOKLET_EVENT where notary_code = "
                                         "? order by seq desc limit 1");
        last.bind(1, book.code);
        if (last.step()) {
          event.sequence = last.integer(0) + 1;
          event.previousHash = last.text(1);
        }
      }
      event.hash = event.ContentHash();
      SqlStatement q(m_dm.handle(),
                     "insert into BOOKLET_EVENT (notary_code, seq, book_number, book_type, "
                     "book_duplicated, event_date, event_utc, user_name, program_version, kind, "
                     "details, outcome, prev_hash, hash) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                     "?, ?, ?, ?)");
      q.bind(1, book.code).bind(2, static_cast<int64_t>(event.sequence));
      q.bind(3, book.number).bind(4, book.type).bind(5, book.duplicate);
      q.bind(6, event.solarDate)
          .bind(7, event.utc)
          .bind(8, event.user)
          .bind(9, event.version)
          .bind(10, event.kindName)
          .bind(11, event.details)
          .bind(12, event.outcome)
          .bind(13, event.previousHash)
          .bind(14, event.hash);
      q.exec();
      event.id = sqlite3_last_insert_rowid(m_dm.handle());
    });
  } catch (const QuillonError &e) {
    throw QuillonError(NotWritten(e.message()));
  } catch (const std::exception &e) {
    throw QuillonError(NotWritten(QString::fromLocal8Bit(e.what())));
  }
  return event;
}

void TBookJournal::BookRecorded(const TBookKey &book, const QString &headStatement) {
  QJsonObject details{{"head_statement", headStatement}};
  {
    SqlStatement q(m_dm.handle(),
                   "select page_count, first_page, last_page from BOOKLET" QUILLON_BOOK_WHERE);
    BindBookKey(q, 1, book);
    if (!q.step())
      throw QuillonError(NotWritten(QStringLiteral("دفتر ") + book.FolderName() +
                                    QStringLiteral(" در فایل اطلاعات برنامه نیست")));
    details.insert(QStringLiteral("pages"), static_cast<qint64>(q.integer(0)));
    details.insert(QStringLiteral("first_row"), static_cast<qint64>(q.integer(1)));
    details.insert(QStringLiteral("last_row"), static_cast<qint64>(q.integer(2)));
  }
  int32_t good = 0;
  int32_t notBad = 0;
  int32_t bad = 0;
  m_dm.GetBookStatus(book, good, notBad, bad);
  details.insert(QStringLiteral("good"), good);
  details.insert(QStringLiteral("acceptable"), notBad);
  details.insert(QStringLiteral("unsuitable"), bad);
  {
    QJsonArray missed;
    SqlStatement q(m_dm.handle(), "select page_number from BOOKLET_MISSED_ROWS" QUILLON_BOOK_WHERE
                                  " order by rowid");
    BindBookKey(q, 1, book);
    while (q.step())
      missed.append(static_cast<qint64>(q.integer(0)));
    details.insert(QStringLiteral("missed_rows"), missed);
  }
  {
    QJsonArray cameras;
    SqlStatement q(m_dm.handle(), "select distinct save_path from BOOKLET_PAGE" QUILLON_BOOK_WHERE
                                  " order by save_path");
    BindBookKey(q, 1, book);
    while (q.step())
      if (const QString camera = q.text(0).trimmed(); !camera.isEmpty())
        cameras.append(camera);
    details.insert(QStringLiteral("cameras"), cameras);
  }
  const QHash<QString, TFixityValue> values = TFixity(m_dm).BookValues(book);
  if (const auto document = values.constFind(book.DocumentFileName());
      document != values.constEnd())
    details.insert(QStringLiteral("document"),
                   QJsonObject{{"name", book.DocumentFileName()},
                               {"size", static_cast<qint64>(document->file_size)},
                               {"sha256", document->sha256}});
  Append(book, TEventKind::BookRecorded, details);
}

TBookJournal::TPageState TBookJournal::PageState(const TPageKey &page) {
  TPageState state;
  SqlStatement q(m_dm.handle(),
                 "select quality_status, light_status, blur_status from "
                 "BOOKLET_PAGE" QUILLON_BOOK_WHERE " and page_number = ? and row_duplicated = ?");
  BindBookKey(q, 1, page.book);
  q.bind(5, page.row).bind(6, page.rowDuplicate);
  if (q.step()) {
    state.quality = static_cast<int>(q.integer(0));
    state.light = static_cast<int>(q.integer(1));
    state.blur = static_cast<int>(q.integer(2));
  }
  const QHash<QString, TFixityValue> values = TFixity(m_dm).BookValues(page.book);
  if (const auto value = values.constFind(page.FileName()); value != values.constEnd()) {
    state.size = value->file_size;
    state.sha256 = value->sha256;
  }
  return state;
}

void TBookJournal::PageReplaced(const TPageKey &page, const TPageState &before) {
  const auto json = [](const TPageState &s) {
    return QJsonObject{{"size", static_cast<qint64>(s.size)},
                       {"sha256", s.sha256},
                       {"quality", s.quality},
                       {"light", s.light},
                       {"blur", s.blur}};
  };
  Append(page.book, TEventKind::PageReplaced,
         {{"row", page.row},
          {"row_duplicated", page.rowDuplicate},
          {"file", page.FileName()},
          {"old", json(before)},
          {"new", json(PageState(page))}});
}

bool TBookJournal::MarkExported(const TBookKey &book, const QString &packageFile, QString *error) {
  try {
    const QJsonObject details = FileJson(packageFile);
    m_dm.InTransaction([&] {
      QString reason;
      if (!m_dm.UpdateExportedFlag(book, packageFile, &reason))
        throw QuillonError(reason);
      Append(book, TEventKind::PackageBuilt, details);
    });
    return true;
  } catch (const QuillonError &e) {
    if (error)
      *error = e.message();
  } catch (const std::exception &e) {
    if (error)
      *error = QString::fromLocal8Bit(e.what());
  }
  return false;
}

void TBookJournal::BookRemoved(const TBookKey &book, const QString &folder) {
  QJsonObject details{{"folder", QDir::toNativeSeparators(folder)}};
  SqlStatement q(m_dm.handle(),
                 "select page_count, exported, export_file from BOOKLET" QUILLON_BOOK_WHERE);
  BindBookKey(q, 1, book);
  if (q.step()) {
    details.insert(QStringLiteral("pages"), static_cast<qint64>(q.integer(0)));
    details.insert(QStringLiteral("exported"), q.integer(1) != 0);
    details.insert(QStringLiteral("export_file"), q.text(2));
  }
  Append(book, TEventKind::BookRemoved, details);
}

void TBookJournal::OfficeDataRewritten(const TBookKey &book, const QString &oldFile,
                                       const QString &newFile, const QJsonObject &oldOffice,
                                       const QJsonObject &newOffice) {
  Append(book, TEventKind::OfficeDataRewritten,
         {{"old_file", QDir::toNativeSeparators(oldFile)},
          {"new_file", QDir::toNativeSeparators(newFile)},
          {"old_office", oldOffice},
          {"new_office", newOffice}});
}

void TBookJournal::CatalogueBackedUp(const QString &backupFile) {
  const QJsonObject details = FileJson(backupFile);
  m_dm.InTransaction([&] {
    QStringList codes;
    {
      SqlStatement q(m_dm.handle(),
                     "select code from NOTARY union select notary_code from BOOKLET order by 1");
      while (q.step())
        codes << q.text(0);
    }
    for (const QString &code : codes)
      Append({code, {}, {}, {}}, TEventKind::CatalogueBackedUp, details);
  });
}

QVector<TBookEvent> TBookJournal::History(const QString &code, const TBookKey *book) {
  QVector<TBookEvent> events;
  if (!book) {
    SqlStatement q(m_dm.handle(),
                   QUILLON_EVENT_COLUMNS "where notary_code = ? order by event_id desc");
    q.bind(1, code);
    while (q.step())
      events.append(EventOf(q));
    return events;
  }
  {
    SqlStatement q(m_dm.handle(), QUILLON_EVENT_COLUMNS QUILLON_BOOK_WHERE " order by event_id");
    BindBookKey(q, 1, {code, book->number, book->type, book->duplicate});
    while (q.step())
      events.append(EventOf(q));
  }
  if (events.isEmpty())
    return events;
  // The backups that copied the book while it was recorded.
  const int64_t from = events.front().id;
  const int64_t to = events.back().kind == TEventKind::BookRemoved
                         ? events.back().id
                         : std::numeric_limits<int64_t>::max();
  SqlStatement q(m_dm.handle(), QUILLON_EVENT_COLUMNS
                 "where notary_code = ? and book_number = '' and event_id > ? and event_id < ?");
  q.bind(1, code).bind(2, from).bind(3, to);
  while (q.step())
    events.append(EventOf(q));
  std::sort(events.begin(), events.end(),
            [](const TBookEvent &a, const TBookEvent &b) { return a.id > b.id; });
  return events;
}

QString TBookJournal::Head(const QString &code) {
  SqlStatement q(m_dm.handle(),
                 "select hash from BOOKLET_EVENT where notary_code = ? order by seq desc limit 1");
  q.bind(1, code);
  return q.step() ? q.text(0) : QString();
}

TChainCheck TBookJournal::CheckChain(const QString &code) {
  TChainCheck check;
  QVector<TBookEvent> events;
  {
    SqlStatement q(m_dm.handle(), QUILLON_EVENT_COLUMNS "where notary_code = ? order by event_id");
    q.bind(1, code);
    while (q.step())
      events.append(EventOf(q));
  }
  QSet<int64_t> sequences;
  for (const TBookEvent &e : events)
    sequences.insert(e.sequence);
  const QString heading =
      QStringLiteral("تاریخچه دفترخانه %1 پس از ثبت دستکاری شده است: ").arg(code);
  int64_t expected = 1;
  QString previous = kGenesis;
  for (const TBookEvent &e : events) {
    const auto fail = [&](TChainCheck::Fault fault, const QString &what) {
      check.ok = false;
      check.fault = fault;
      check.event = e;
      check.message = heading + what;
      return check;
    };
    if (e.ContentHash() != e.hash)
      return fail(TChainCheck::Fault::Changed, EventName(e) + QStringLiteral(" ") + BookName(e) +
                                                   QStringLiteral(" تغییر کرده است"));
    if (e.sequence != expected) {
      if (sequences.contains(expected) || e.sequence < expected)
        return fail(TChainCheck::Fault::Reordered, EventName(e) + QStringLiteral(" ") +
                                                       BookName(e) +
                                                       QStringLiteral(" از جای خود جابجا شده است"));
      return fail(
          TChainCheck::Fault::Removed,
          QStringLiteral("رویداد شماره %1 حذف شده است؛ نخستین رویداد پس از آن ").arg(expected) +
              EventName(e) + QStringLiteral(" ") + BookName(e) + QStringLiteral(" است"));
    }
    if (e.previousHash != previous)
      return fail(TChainCheck::Fault::Removed,
                  EventName(e) + QStringLiteral(" ") + BookName(e) +
                      QStringLiteral(" به رویداد پیش از خود پیوند ندارد؛ رویدادی پیش از آن تغییر "
                                     "کرده یا حذف شده است"));
    previous = e.hash;
    expected = e.sequence + 1;
    ++check.events;
  }
  return check;
}

bool RecordBackupInHistory(TdmNotary &dm, const QString &backupFile, QString *error) {
  try {
    TBookJournal(dm).CatalogueBackedUp(backupFile);
    return true;
  } catch (const QuillonError &e) {
    if (error)
      *error = e.message();
  } catch (const std::exception &e) {
    if (error)
      *error = QString::fromLocal8Bit(e.what());
  }
  return false;
}
