#pragma once

#include "catalogue/TFixity.h"

#include <QString>
#include <QVector>

#include <functional>

class TdmNotary;

enum class TFindingKind {
  MissingFolder,    // the book folder is not there
  UnreadableFolder, // the book folder is there, but its files cannot be listed
  MissingPage,      // a page file of the catalogue is not in the folder
  ChangedFile,      // size or checksum differs from the stored value
  ExtraFile,        // a file in the book folder that the book does not hold
  MissingDocument,  // the book information document is not in the folder
  UnreadableFile,   // a file of the book that cannot be read
  NoChecksum,       // a file without a stored value, so it could not be checked
  ChecksumStored,   // --record-missing stored the value of such a file (not a finding)
  UnownedFolder,    // a folder of the office's archive that no recorded book owns
  HistoryChanged,   // the office's history was changed after it was written; file: how
};

struct TAuditFinding {
  TBookKey book; // only the office code for UnownedFolder
  TFindingKind kind = TFindingKind::NoChecksum;
  // Relative to the book folder; the folder itself for MissingFolder, UnreadableFolder
  // and UnownedFolder.
  QString file;

  // Damage to the archive: anything but a missing value or a value just stored.
  bool IsFailure() const;
  bool IsFinding() const { return kind != TFindingKind::ChecksumStored; }
  // The line shown to the operator.
  QString Text() const;
  // A stable English name of the kind, for the command line's JSON.
  QString KindName() const;
};

struct TAuditOptions {
  QString code; // empty: every office
  QString book; // book folder name such as 0045N; empty: every book
  bool recordMissing = false;
};

struct TAuditFeedback {
  std::function<void(int done, int total)> progress; // files read so far
  std::function<bool()> cancelled;
};

struct TAuditResult {
  bool ok = true; // false when the catalogue could not be read or written
  QString error;
  bool cancelled = false;
  int books = 0;
  int files = 0; // files whose values were compared or stored
  QVector<TAuditFinding> findings;

  int FindingCount() const;
  int FailureCount() const;
};

// Checks recorded books against their archive folders: every page file and the
// book information document are read once (on every processor) and compared
// with their stored size and SHA-256; a missing folder, page or document and
// every file the book does not hold are reported, and files without a stored
// value too. The outcome of each book checked to the end is kept as its last
// audit. An audit of whole offices also reports the folders of their archives
// that belong to no recorded book, such as those a killed import leaves.
class TFixityAudit {
public:
  explicit TFixityAudit(TdmNotary &dm);

  TAuditResult Run(const TAuditOptions &options, const TAuditFeedback &feedback = {});

  // The check of one book before it is packed: nothing is stored. checked is
  // false when the book has no stored value at all.
  struct TBookCheck {
    bool checked = false;
    QVector<TAuditFinding> findings;
  };
  TBookCheck CheckBook(const QString &officeFolder, const TBookKey &book);

private:
  TdmNotary &m_dm;
};
