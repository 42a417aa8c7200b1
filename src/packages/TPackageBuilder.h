#pragma once

#include "core/BookKey.h"
#include "core/Keys.h"
#include "core/OsUtils.h"
#include "packages/TRunFeedback.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// One row of the export list as the builder needs it.
struct TExportBook {
  bool selected = false;
  TBookKey key;
};

struct TExportResult {
  int exportCount = 0;
  int errorCount = 0;
  bool cancelled = false;
};

// Builds one package per selected book of an office from the book folders
// under the office's archive folder.
class TPackageBuilder {
public:
  // Marks a book exported in the catalogue once its package file is closed;
  // false means the mark could not be set, with the catalogue's reason in *error.
  using MarkExported =
      std::function<bool(const TExportBook &, const QString &packageFile, QString *error)>;

  // The check of a book's files against the values stored when they were
  // recorded. checked is false when the book has none; the lists name the files
  // that would make its package differ from what was recorded, by what is wrong.
  struct TFileCheck {
    bool checked = false;
    QStringList changed;    // differ from their stored values
    QStringList missing;    // recorded, and no longer in the book folder
    QStringList unreadable; // in the book folder, and cannot be read
    QStringList stray;      // would enter the package, and were never recorded
    bool Refuses() const {
      return !changed.isEmpty() || !missing.isEmpty() || !unreadable.isEmpty() || !stray.isEmpty();
    }
  };
  using CheckFiles = std::function<TFileCheck(const TExportBook &, const QString &bookFolder)>;

  // keys: those the package passwords derive from.
  TPackageBuilder(const QString &notaryPath, const QString &targetFolder, const TKeys &keys);

  // Without a check every book is packed as its folder is.
  void SetFileCheck(CheckFiles check) { m_checkFiles = std::move(check); }

  // What becomes of a package file that is already in the target folder: replaced (the
  // default), or left as it is and its book skipped with a line in the log.
  enum class ExistingPackage { Replace, Keep };
  void SetExistingPackages(ExistingPackage what) { m_existing = what; }
  // The package files of the selected books that are already in the target folder.
  QStringList ExistingPackages(const QVector<TExportBook> &books) const;
  const QString &targetFolder() const { return m_targetFolder; }

  // A book is marked exported, and its success told, only once its package is on
  // the disk under its name. Part files that runs cut short left in the target
  // folder are removed first.
  TExportResult Run(const QVector<TExportBook> &books, const MarkExported &markExported,
                    const TRunFeedback &feedback) const;

  // The disk steps to use instead of the system's (a test's stand-in).
  void UseDurableSteps(const OsUtils::TDurableSteps &steps) { m_steps = &steps; }
  // The free bytes of the target folder's disk, instead of the system's answer (a
  // test's stand-in); negative when unknown. A book whose files would not fit is
  // refused with the sizes before its package is begun.
  using FreeSpace = std::function<qint64(const QString &folder)>;
  void UseFreeSpace(FreeSpace freeSpace) { m_freeSpace = std::move(freeSpace); }

  QString BookFolder(const TExportBook &book) const;
  QString PackageFile(const TExportBook &book) const;

  // Files of a book folder that enter its package, in package order: the page
  // images (subfolders too), then the documents.
  static QStringList PackageSources(const QString &bookFolder);
  // Writes packageFile from sources, entry names without folders: built under a
  // part name, then synced and put in the place of any file of that name. On any
  // failure no file is left under packageFile and QuillonError is thrown.
  static void BuildPackage(const QStringList &sources, const QString &packageFile,
                           const QByteArray &password,
                           const OsUtils::TDurableSteps &steps = OsUtils::TDurableSteps());

private:
  QString m_notaryPath;
  QString m_targetFolder;
  TKeys m_keys;
  CheckFiles m_checkFiles;
  ExistingPackage m_existing = ExistingPackage::Replace;
  FreeSpace m_freeSpace;
  OsUtils::TDurableSteps m_systemSteps;
  const OsUtils::TDurableSteps *m_steps = &m_systemSteps;
};

// The sentence the head of office confirms before packages are built.
QString ExportDeclaration(const QString &person, const QString &code);
// The refusal shown before building, empty when building may start.
QString ExportRefusal(const QString &folder, bool anySelected, bool confirmed);
// The question asked before packages are built over the existing files: Yes replaces them,
// No builds only the other books.
QString ExistingPackagesQuestion(const QStringList &packageFiles, const QString &folder);
// Where a package goes, for the log: " (فایل <name> در فولدر <folder>)".
QString PackagePlaceText(const QString &packageFile);
// The closing message of a run, empty when no box is shown.
QString ExportSummary(const TExportResult &result);
