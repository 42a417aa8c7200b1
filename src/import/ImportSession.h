#pragma once

#include "import/BookHelper.h"
#include "import/PageRepeats.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// What an edit of the review reports: whether it was made, why not (Persian, the cause
// after it) and the page the review should select afterwards.
struct TSessionEdit {
  bool ok = false;
  QString message;
  int select = -1; // index into the page list, -1 when nothing is to be selected
};

// The pages the review shows and the order it shows them in; none of them changes the
// book's own order.
enum class TReviewFilter { All, Unsuitable, Acceptable, Repeated };
enum class TReviewOrder { Row, Lightness, Sharpness, Size };

// The book being imported: owned by the import dialog, which hands it to the dialogs it
// opens, so that two imports never share one list. Every edit of the review is made here,
// with its numbering and its undo, so that the dialog only shows what it reports.
//
// Undo covers the order of the pages, their repeat marks, deleted pages, dismissed
// repeats, missed rows and the numbering; what the pages are (their measures, their
// verdicts, a replaced image) is never undone. The files of a deleted page are kept
// aside in the temporary folder until the book is recorded or the review is left.
struct TImportSession {
  TPageList PageList;
  TMissedRows MissedRowList;
  TPageRepeats Repeats;
  bool FirstPageIsZero = true;
  bool DoubleSided = false;

  TImportSession() = default;
  TImportSession(const TImportSession &) = delete;
  TImportSession &operator=(const TImportSession &) = delete;
  ~TImportSession();

  // Forgets the book, as when the dialog opens; pages set aside are removed.
  void Clear();
  // The pages of a newly scanned folder; the missed rows and the numbering stay.
  void Start(TPageList pages);

  // The folder the processed pages lie in (the book's temporary folder).
  void SetFolder(const QString &folder) { m_folder = folder; }
  const QString &Folder() const { return m_folder; }
  QString ProcessedFile(int index) const;
  int Count() const { return static_cast<int>(PageList.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  int IndexOf(const QString &fileName) const;

  // Reads the fingerprints of the processed pages afresh.
  void LoadLooks();
  void Renumber();

  // The edits. Each numbers the book again and names the page to select: the edited one
  // where it now stands (for a deletion the page after it).
  TSessionEdit MoveUp(int index);
  TSessionEdit MoveDown(int index);
  TSessionEdit MoveBy(int index, int count, bool up);
  TSessionEdit Move(int from, int to);
  TSessionEdit Sort(void (*sort)(TPageList &));
  // The "M" mark: the page repeats the row of the one before it.
  TSessionEdit SetRowRepeated(int index, bool repeated);
  // The page does not repeat the one it seemed to.
  TSessionEdit DismissRepeat(int index);
  // Takes the page out of the book; its processed file and look files are put aside.
  TSessionEdit DeletePage(int index);
  // Call before the missed-rows dialog writes `MissedRowList`, then `MissedRowsTaken`.
  void BeforeMissedRows();
  TSessionEdit MissedRowsTaken(bool confirmed, int select);
  // The numbering check boxes; two rows per image clears every repeat mark.
  TSessionEdit SetNumbering(bool firstPageIsZero, bool doubleSided, int select);
  void SetBookDuplicated(const QString &mark);

  // Looks again at the colour of every page refused for it; the count of pages whose
  // verdict changed. Runs on a worker: touches nothing but the records.
  int RecheckColour(size_t pageMemoryBudget);
  // What the operator is told afterwards.
  static QString ColourRecheckText(int changed);

  bool CanUndo() const { return !m_undo.empty(); }
  // Undoes the last edit; select names the page it concerned.
  TSessionEdit Undo();
  // Removes the files of deleted pages: before recording, on leaving the review. Undo
  // then no longer brings them back.
  void DiscardSetAside();

  // The review's questions about one page.
  int PartnerOf(int index) const;
  bool NeedsAttention(int index) const;
  bool Matches(int index, TReviewFilter filter) const;
  // The pages shown, in the order shown.
  std::vector<int> Shown(TReviewFilter filter, TReviewOrder order) const;
  // The next page after from (or before it) among the shown ones that needs attention;
  // -1 when there is none. It wraps around.
  int NextNeedingAttention(const std::vector<int> &shown, int from, bool forward) const;
  // Why the page is not good, in words; empty for a good page that repeats none.
  QStringList Reasons(int index) const;

private:
  struct TUndo {
    QStringList order;
    QHash<QString, QString> marks;
    TMissedRows missed;
    bool firstPageIsZero = true;
    bool doubleSided = false;
    QSet<QString> dismissed;
    QString page;         // the file name of the page the edit concerned
    bool deleted = false; // record, index and aside: a deleted page
    TBookInfo record;
    int index = -1;
    QStringList aside; // pairs of (where it was, where it is)
  };
  TUndo Snapshot(int index) const;
  TSessionEdit Done(const QString &page);
  QString AsideFolder() const;

  QString m_folder;
  std::vector<TUndo> m_undo;
  TUndo m_beforeMissed;
  QStringList m_setAside; // files this session moved aside and has not put back
};
