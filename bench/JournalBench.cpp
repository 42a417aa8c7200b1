// What the books' history costs: the event of a 300-page recording beside the catalogue
// work of that recording (its rows, committed to the disk), and the reading of an office's
// history and the check of its chain when it holds 500 books with a few events each.
#include "BenchSupport.h"
#include "catalogue/TBookJournal.h"
#include "catalogue/TdmNotary.h"
#include "core/BookInfo.h"
#include "core/BookKey.h"
#include "core/Keys.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {
constexpr int kPages = 300;
constexpr int kBooks = 500;
constexpr int kRounds = 5;
const QString kCode = QStringLiteral("00123");

TBookKey Book(int n) {
  return {kCode, QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')), QStringLiteral("N"), {}};
}

// The rows of a recording, with or without its event, in one committed transaction.
void RecordRows(TdmNotary &dm, const TBookKey &book, bool withEvent) {
  TTransactionScope transaction(dm);
  dm.CreateBook(book, QStringLiteral("14050101"), kPages, 1, kPages, false, {7, 8});
  for (int row = 1; row <= kPages; ++row) {
    TBookInfo page;
    page.book_number.setText(book.number);
    page.book_type.setText(book.type);
    page.page_number.setText(QStringLiteral("%1").arg(row, 3, 10, QLatin1Char('0')));
    page.status = 1 + row % 3;
    page.CameraModel.setText(QStringLiteral("Canon EOS 80D"));
    dm.CreatePage(kCode, page);
  }
  if (withEvent)
    TBookJournal(dm).BookRecorded(book, QStringLiteral("statement"));
  transaction.Commit();
}
} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  TdmNotary dm(TKeys::Defaults());
  if (!dm.OpenDatabase(dir.filePath(QStringLiteral("notary_db.ldat")))) {
    std::fprintf(stderr, "%s\n", qPrintable(dm.lastError()));
    return 1;
  }
  dm.CreateNotary(kCode, QStringLiteral("0012345679"), QStringLiteral("Ali"), dir.path(), 500,
                  QStringLiteral("One"));

  std::vector<double> without;
  std::vector<double> with;
  int next = 9000;
  for (int round = 0; round < kRounds; ++round) {
    without.push_back(Time([&] { RecordRows(dm, Book(next++), false); }));
    with.push_back(Time([&] { RecordRows(dm, Book(next++), true); }));
  }
  const double rows = Median(without);
  const double rowsAndEvent = Median(with);
  std::printf("recording of %d pages: catalogue rows %.1f ms, with its event %.1f ms "
              "(%+.2f %% of the rows alone; the whole recording also reads and moves every "
              "page)\n",
              kPages, rows, rowsAndEvent, 100.0 * (rowsAndEvent - rows) / rows);

  // An office of 500 books, each recorded, packed and audited, and a backup every 50 books.
  dm.Begin();
  for (int n = 1; n <= kBooks; ++n) {
    const TBookKey book = Book(n);
    TBookJournal journal(dm);
    journal.Append(book, TEventKind::BookRecorded, {{"pages", kPages}});
    journal.Append(book, TEventKind::PackageBuilt, {{"name", book.Stem() + ".zip"}});
    journal.Append(book, TEventKind::BookAudited, {{"failures", 0}}, QStringLiteral("pass"));
    if (n % 50 == 0)
      journal.Append({kCode, {}, {}, {}}, TEventKind::CatalogueBackedUp, {{"name", "b"}});
  }
  dm.Commit();
  const TBookKey middle = Book(kBooks / 2);
  std::vector<double> book;
  std::vector<double> office;
  std::vector<double> chain;
  for (int round = 0; round < kRounds; ++round) {
    book.push_back(Time([&] {
      TBookJournal journal(dm);
      journal.History(kCode, &middle);
      journal.Head(kCode);
      journal.CheckChain(kCode);
    }));
    office.push_back(Time([&] { TBookJournal(dm).History(kCode); }));
    chain.push_back(Time([&] { TBookJournal(dm).CheckChain(kCode); }));
  }
  std::printf("history of one book of an office of %d books (its events, head and chain check): "
              "%.1f ms; the whole office's history %.1f ms; its chain check alone %.1f ms\n",
              kBooks, Median(book), Median(office), Median(chain));
  return 0;
}
