#pragma once

#include "core/BookKey.h"
#include "core/Keys.h"
#include "core/OsUtils.h"
#include "packages/TRunFeedback.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
class TdmNotary;

// One package that passed the editor's scan (EditRows).
struct TEditRow {
  TBookKey key; // the office code and the book of the document
  QString person_name;
  QString nin;
  QString zfn; // the package file: folder, "/", stem, ".zip"
};

// Rewrites the office data of the packages of one folder: scans them, and
// when they all name one head of office, stores the new data as an
// "edit_info.txt" entry, moving each package to a new name and password when
// the office code changes. A package is rewritten beside itself and comes into
// place only once it is on the disk; an old package goes only after that.
class TPackageEditor {
public:
  // keys: those the packages and their documents were made with.
  TPackageEditor(const QString &folder, const TKeys &keys);
  // Lets go of the folder.
  ~TPackageEditor();
  TPackageEditor(const TPackageEditor &) = delete;
  TPackageEditor &operator=(const TPackageEditor &) = delete;

  // Takes the folder for this editor alone until it ends, through a lock file of
  // its own there: another editor of the folder, in this program or another, is
  // refused before it writes anything. Empty when held, else the refusal. Scan
  // and Save take it themselves; Save lets go when it ends.
  QString HoldFolder();
  // Lets go of the folder before the editor ends, as when its window closes.
  void ReleaseFolder();

  // The .zip files of the folder, by name.
  QStringList ListPackages() const;
  QString ScanQuestion(int fileCount) const;

  // Scans files (names inside the folder). Returns an empty text when saving
  // may follow, otherwise the message that stops it (also when another editor
  // holds the folder); rows() then stays as far
  // as the scan got. Per-package failures are log lines, not stops. A scan
  // cancelled through feedback returns an empty text with canSave() false.
  QString Scan(const QStringList &files, const TRunFeedback &feedback = {});
  const QVector<TEditRow> &rows() const { return m_rows; }
  bool canSave() const { return m_canSave; }

  // The refusal of the new office data, empty when they may be saved.
  static QString SaveRefusal(const QString &newCode, const QString &newName,
                             const QString &newPerson);
  // Saves into every row's package; returns the number of packages rewritten.
  // Part files that runs cut short left in the folder are removed first.
  // Every entry of a package is read and checked first (its data against its
  // CRC and declared size, its name against what the builder writes); a package
  // with a fault, or whose new name is taken by a file of the folder, is never
  // written: it keeps its old file, gets a log line naming the entry and the
  // fault or the taken name, and counts in failed(). Throws QuillonError at the
  // first package that cannot be rewritten otherwise; *done then holds the
  // packages rewritten before it.
  // Cancelled through feedback, it stops before the next package; those not
  // reached keep their old data.
  int Save(const QString &newCode, const QString &newName, const QString &newPerson,
           const TRunFeedback &feedback = {}, int *done = nullptr);
  // Packages the last Save left as they were because of a fault or a taken name.
  int failed() const { return m_failed; }

  // The free bytes of a folder's disk, instead of the system's answer (a test's
  // stand-in); negative when unknown.
  using FreeSpace = std::function<qint64(const QString &folder)>;
  void UseFreeSpace(FreeSpace freeSpace) { m_freeSpace = std::move(freeSpace); }
  // The disk steps to use instead of the system's (a test's stand-in).
  void UseDurableSteps(const OsUtils::TDurableSteps &steps) { m_steps = &steps; }
  // With a catalogue, every package rewritten is told in its book's history, in a
  // transaction that commits only once the package is rewritten; a package whose
  // event cannot be written is left as it was.
  void UseCatalogue(TdmNotary *dm) { m_dm = dm; }

private:
  // Beyond the largest package, what a rewrite needs on the disk.
  static constexpr qint64 kSpareBytes = qint64(1) << 20;
  // The refusal of a scan whose save could not be written for want of space.
  QString SpaceRefusal(const QStringList &files) const;
  // Adds the package's row when it is sound; otherwise logs why not.
  void ScanPackage(const QString &fileName, const TRunFeedback &feedback);
  // False when the new name is taken (logged); the package is then untouched.
  bool SavePackage(const TEditRow &row, const QString &newCode, const QString &editInfo,
                   const TRunFeedback &feedback) const;
  // SavePackage, with its event in the history when there is a catalogue.
  bool SaveAndRecord(const TEditRow &row, const QString &newCode, const QString &newName,
                     const QString &newPerson, const QString &editInfo,
                     const TRunFeedback &feedback) const;

  QString m_folder;
  TKeys m_keys;
  OsUtils::TFileLock m_hold;
  FreeSpace m_freeSpace;
  bool m_held = false;
  QVector<TEditRow> m_rows;
  bool m_canSave = false;
  int m_failed = 0;
  TdmNotary *m_dm = nullptr;
  OsUtils::TDurableSteps m_systemSteps;
  const OsUtils::TDurableSteps *m_steps = &m_systemSteps;
};

QString SaveQuestion();
QString NothingToSaveMessage();
QString EditedCountMessage(int count);
QString NotEditedCountMessage(int count);
// The log line of a package left as it was because of a faulty entry (its name as
// ShownEntryName shows it).
QString EntryFaultLine(const QString &packageName, const QString &entry, const QString &fault);
// The log line of a package whose new name is taken.
QString NameTakenLine(const QString &packageName, const QString &takenName);
