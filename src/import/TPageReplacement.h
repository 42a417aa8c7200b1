#pragma once

#include "core/BookKey.h"
#include "core/Keys.h"
#include "imaging/PageBudget.h"
#include "import/BookHelper.h"
#include "import/TBookImport.h"

#include <QByteArray>
#include <QDate>
#include <QString>

class TdmNotary;
class TImPro;

// Where the replaced page lives.
enum TSwapFrom {
  sfDB = 0,     // a page of a recorded book: its archived file and catalogue row
  sfMemory = 1, // a record of the page list of the book being imported
};

// The page to replace, as the replacement dialog's caller gives it.
struct TSwapPage {
  TSwapFrom swapFrom = sfDB;
  TPageKey key;      // the book of the replacement's office, the row and its mark
  int bi_Index = -1; // index in the page list, sfMemory only
};

struct TSwapResult {
  bool isOk = false; // the replacement was accepted
  QString message;   // for the operator when it was not
};

// What a chosen image would make of the page, known before it is taken.
struct TCandidateVerdict {
  bool read = false;       // the image was read and processed
  bool acceptable = false; // the replacement would be accepted
  int status = 0;          // the quality status the page would have, 1 to 3
  QString caption;         // the verdict line of that page
  QString message;         // why it would be refused, or why it could not be read
};

// Replaces the image of one page with a newly photographed one: processes it, checks
// it with the replacement's size rule (wider than `MinPageWidth`) and puts it in place
// of the page's image.
class TPageReplacement {
public:
  // dm is used for sfDB only; keys stamp the identification text.
  TPageReplacement(TdmNotary *dm, TOffice office, const TKeys &keys);

  // The processed file of the page while the book is imported (sfMemory) and the
  // archived file of a recorded page (sfDB).
  QString MemoryTarget(const TSwapPage &page, const TPageList &pages) const;
  QString ArchivedFile(const TSwapPage &page) const;

  // sfMemory: the record and its processed file take the new image even when it is
  // refused, so that the book cannot be recorded until a suitable image replaces it.
  // sfDB: a refused or failed replacement changes nothing; an accepted one replaces
  // the archived file, the page's catalogue row (the new photograph's measures, size
  // and verdict) and its line of the book information document, with their stored
  // values, all together or none of them.
  TSwapResult Replace(const TSwapPage &page, const QString &newImage, TPageList &pages);

  // Processes newImage as the replacement of page would, into a scratch folder, and
  // judges it by the same rule; neither the page, its file nor the catalogue change.
  TCandidateVerdict Assess(const TSwapPage &page, const QString &newImage) const;
  // The refusal of an unsuitable image, naming the page's row and the chosen file.
  static QString UnsuitableText(const TSwapPage &page, const QString &newImage);
  // A recorded page of an exported book: its package no longer matches the book once the
  // replacement is recorded, and the replacement clears the book's exported mark.
  bool MakesPackageStale(const TSwapPage &page) const;
  // Asked before such a replacement is taken.
  static QString StalePackageQuestion(const TSwapPage &page);

  // The memory one page may take while it is processed (config.ini's page_memory_mib).
  void LimitPageMemory(size_t budget) { m_pageMemoryBudget = budget; }

private:
  // The batch's engine, held to this replacement's page memory.
  TImPro Engine() const;
  // The identification text stamped into the replacement of page today.
  QByteArray HiddenText(const TSwapPage &page) const;
  TSwapResult ReplaceInMemory(const TSwapPage &page, const QString &newImage, TPageList &pages);
  TSwapResult ReplaceInBook(const TSwapPage &page, const QString &newImage);

  TdmNotary *m_dm;
  TOffice m_office;
  TKeys m_keys;
  size_t m_pageMemoryBudget = kDefaultPageBudget;
};
