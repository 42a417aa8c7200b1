#pragma once

#include "core/Keys.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstddef>
#include <functional>

// Verdict codes of the deep check; they follow those of the verifier.
enum TDeepCode {
  dcDamagedEntry = 9,      // an entry that does not decrypt, inflate or match its CRC-32
  dcUndecodablePage = 10,  // a page image that cannot be decoded to its end
  dcForeignPage = 11,      // a page whose identification text names another page
  dcSizeDiffers = 12,      // a page whose size differs from its row of the document
  dcNoIdentification = 13, // a page without a readable identification text
  dcMissingImage = 14,     // a page row of the document without its image
  dcImageWithoutRow = 15,  // an image that no page row names
};

struct TDeepFailure {
  int code = 0;
  QString file;   // the page file (for a missing image, the name the row asks for)
  QString detail; // what was found, for the log
};

// A page image that was read, sound or not: its entry's size and its pixels (0 when it
// could not be decoded).
struct TDeepPage {
  QString file;
  qint64 bytes = 0;
  int width = 0;
  int height = 0;
};

struct TDeepCheckResult {
  QVector<TDeepPage> pages;       // every page image read, in the order of the entries
  int pagesChecked = 0;           // page images read to their end
  int pagesFailed = 0;            // page files with at least one failure
  QVector<TDeepFailure> failures; // in the order of the package's entries
  bool cancelled = false;         // stopped before every page was read; judge nothing
};

struct TDeepProgress {
  // Called on the caller's thread: pages done out of the package's page images.
  std::function<void(int done, int total)> page;
  std::function<bool()> cancelled; // asked while the pages are read
};

// Reads a package that passed the verifier's checks down to its last byte:
// every entry decrypted, inflated and checked against its CRC-32; every page
// image decoded to its end; its identification text and its size compared
// with its row of the book information document; rows and images paired.
// Pages are read in parallel, each thread with its own handle on the
// package, so that memory holds a few pages at a time whatever the size of
// the package. The pages decoded at one time share the page memory budget:
// large ones are decoded fewer at a time, and one that alone needs more than
// the budget fails with code 10 and the reason.
class TPackageDeepCheck {
public:
  // keys: those the package's document and identification texts were made
  // with. threads 0: one per processor core.
  explicit TPackageDeepCheck(const TKeys &keys, int threads = 0);

  TDeepCheckResult Check(const QString &zipFile, const QByteArray &password, const QString &stem,
                         const TDeepProgress &progress = {}) const;

  int threads() const { return m_threads; }
  // The memory the pages being decoded may take together (the page memory
  // budget of PageBudget.h unless set).
  void LimitPageMemory(size_t budget) { m_pageMemoryBudget = budget; }

  // "فایل <stem> معتبر نیست  Code: <code> (<reason>) <file>: <what>"
  static QString FailureLine(const QString &stem, const TDeepFailure &failure);
  // "فایل <stem>: <n> صفحه بررسی شد، <m> صفحه ناسالم"
  static QString PagesLine(const QString &stem, int checked, int failed);
  // The summary of a deep run over a folder.
  static QString SummaryLine(int checked, int failed);

private:
  TKeys m_keys;
  int m_threads;
  size_t m_pageMemoryBudget;
};
