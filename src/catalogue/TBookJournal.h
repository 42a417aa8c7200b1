#pragma once

#include "core/BookKey.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

class TdmNotary;
struct sqlite3;

// What happened to a book (or, with an empty book, to the whole office).
enum class TEventKind {
  BookRecorded,
  PageReplaced,
  PackageBuilt,
  BookAudited,
  BookRemoved,
  OfficeDataRewritten,
  CatalogueBackedUp,
};

QString EventKindName(TEventKind kind);

// One event of an office's journal. The events of an office form one chain:
// each carries the SHA-256 of the one before it (previousHash) and of its own
// content (hash), so that an event changed, removed or moved afterwards breaks
// the chain where it was.
struct TBookEvent {
  int64_t id = 0;       // the engine's row number: the order the events were written
  int64_t sequence = 0; // 1, 2, 3, ... in the office's chain
  TBookKey book;        // number, type and mark empty for an event of the whole office
  QString solarDate;    // "yyyymmdd"
  QString utc;          // ISO 8601, "2027-01-04T16:21:32Z"
  QString user;         // the operating system's user name
  QString version;      // the program's version
  TEventKind kind = TEventKind::BookRecorded;
  // The kind as stored and hashed: a later version's kind that this copy does not know
  // keeps its name (and its hash), and kind is then no guide.
  QString kindName;
  bool KnownKind() const { return kindName == EventKindName(kind); }
  QString details; // compact JSON, as stored and hashed
  QString outcome; // "success"; an audit "pass" or "fail"
  QString previousHash;
  QString hash;

  QJsonObject Details() const;
  // The SHA-256 of the event's content, previousHash included.
  QString ContentHash() const;
  bool OfWholeOffice() const { return book.number.isEmpty(); }
};

// A stable English name of the kind (the command line's JSON) and the word of
// preservation metadata that names such an event.
QString PreservationEventType(TEventKind kind);
// The kind of EventKindName; false when the name is none of them.
bool EventKindOfName(const QString &name, TEventKind *kind);
// The operator's words.
QString EventKindText(TEventKind kind);
QString EventOutcomeText(const QString &outcome);
// "yyyymmdd" shown as "yyyy/mm/dd".
QString SolarDateShown(const QString &solarDate);
// The event's details in the operator's words, one line each.
QStringList EventDetailLines(const TBookEvent &event);

// One event as the history window and the command line show it.
struct THistoryRow {
  QString date;    // "yyyy/mm/dd", Solar
  QString time;    // "hh:mm:ss UTC"
  QString book;    // the book's folder name, or the office for an event of the whole office
  QString kind;    // EventKindText
  QString outcome; // EventOutcomeText
  QString user;
  QString version;
  QStringList details; // EventDetailLines
};
THistoryRow HistoryRowOf(const TBookEvent &event);
// The event as `history --json` gives it (see the README).
QJsonObject EventJson(const TBookEvent &event);

// Where an office's chain first does not hold.
struct TChainCheck {
  enum class Fault { None, Changed, Removed, Reordered };
  bool ok = true;
  Fault fault = Fault::None;
  int events = 0;   // events checked
  TBookEvent event; // the first event that does not fit
  QString message;  // for the operator, naming the book and the event
};

// The journal of the books' lives, in a table of its own beside the catalogue's
// four. Every event is written inside the transaction of the operation it
// tells of (joining the caller's, or in one of its own), so that a failed
// operation leaves none and a successful one never lacks its event. Writing
// functions throw QuillonError with a reason for the operator.
class TBookJournal {
public:
  explicit TBookJournal(TdmNotary &dm);

  // Creates the table when missing (catalogues made before it). Throws QuillonError.
  static void CreateTable(sqlite3 *db);

  // Appends an event to the chain of book.code and returns it.
  TBookEvent Append(const TBookKey &book, TEventKind kind, const QJsonObject &details,
                    const QString &outcome = QStringLiteral("success"));

  // The events of the operations, each taken from the catalogue as the operation
  // leaves it inside its transaction.
  // After the book's rows, its missed rows, its pages and their stored values are written.
  void BookRecorded(const TBookKey &book, const QString &headStatement);
  // The page's measures, verdicts and stored value, read before a replacement
  // changes them.
  struct TPageState {
    int64_t size = -1;
    QString sha256;
    int quality = 0;
    int light = 0;
    int blur = 0;
  };
  TPageState PageState(const TPageKey &page);
  // After the row and the stored value took the replacement's.
  void PageReplaced(const TPageKey &page, const TPageState &before);
  // Marks the book exported and records its package: one transaction.
  bool MarkExported(const TBookKey &book, const QString &packageFile, QString *error = nullptr);
  // Before the book's rows are deleted.
  void BookRemoved(const TBookKey &book, const QString &folder);
  // A package of book rewritten with new office data.
  void OfficeDataRewritten(const TBookKey &book, const QString &oldFile, const QString &newFile,
                           const QJsonObject &oldOffice, const QJsonObject &newOffice);
  // A backup of the whole catalogue: one event in the chain of every office.
  void CatalogueBackedUp(const QString &backupFile);

  // The office's events, newest first; with a book, that book's events and the
  // events of the whole office (backups) from its first event on, up to its removal
  // when the removal is its last event.
  QVector<TBookEvent> History(const QString &code, const TBookKey *book = nullptr);
  // The hash of the office's last event; empty when it has none.
  QString Head(const QString &code);
  // The office's chain from its first event to its last.
  TChainCheck CheckChain(const QString &code);

private:
  TdmNotary &m_dm;
};

// The line telling the head of an office's chain, for logs, windows and reports.
QString ChainHeadText(const QString &head);

// The backup of the catalogue in backupFile told in the history of every office;
// false with the reason when it cannot be.
bool RecordBackupInHistory(TdmNotary &dm, const QString &backupFile, QString *error);
