#pragma once

#include "core/OsUtils.h"
#include "import/BookHelper.h"
#include "import/TBookImport.h"

#include <QString>

class TdmNotary;
class TImportPrompts;

struct TRecordResult {
  bool ok = false;
  QString message;       // what the operator was told (also on success)
  QString archiveFolder; // the book's folder once recorded
  QString documentFile;  // the book information document once recorded
};

// Recording a reviewed book: the book row with its missed rows and one page row per
// page in one catalogue transaction, the processed files renamed to their page file
// names, the temporary folder turned into the archive folder and the book information
// document written there. Every page and the book folder are on the disk under their
// new names before the transaction is committed. Any failure undoes all of it: the
// transaction is rolled back, the folder and the files get their old names again and
// the document is removed, so that the operator can simply try again.
class TBookRecorder {
public:
  TBookRecorder(TdmNotary &dm, TOffice office);

  // Why the pages cannot be recorded at all (no pages, or a page failing the size or
  // colour check); empty when they can. Checked before the head's confirmation.
  static QString RecordRefusal(const TPageList &pages);

  // Records the book of pages (the key is taken from the first record); the refusal
  // above is checked again. Messages go to prompts.Info, progress to prompts.Progress.
  TRecordResult Record(const TPageList &pages, const TMissedRows &missedRows,
                       TImportPrompts &prompts);

  // The disk steps to use instead of the system's (a test's stand-in).
  void UseDurableSteps(const OsUtils::TDurableSteps &steps) { m_steps = &steps; }

private:
  TdmNotary &m_dm;
  TOffice m_office;
  OsUtils::TDurableSteps m_systemSteps;
  const OsUtils::TDurableSteps *m_steps = &m_systemSteps;
};
