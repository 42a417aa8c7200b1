#pragma once

#include "packages/TPackageDeepCheck.h"
#include "packages/TQC.h"
#include "packages/TRunFeedback.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class TZipArchive;

// The verdict on one package: 0 when sound, -1 for an error without a code,
// otherwise the code of the failed check.
struct TPackageVerdict {
  QString file; // the package's file name in its folder
  QString stem;
  int code = 0;
  QString line;
  // A deep run: the pages read and what was found in them. Failures make
  // the package fail; their lines follow line in the log.
  bool deepChecked = false;
  int pagesChecked = 0;
  int pagesFailed = 0;
  QVector<TDeepFailure> deepFailures;
  QVector<TDeepPage> deepPages; // every page image read, sound ones too
  QStringList deepLines;
  bool ok() const { return code == 0; }
};

struct TVerifyResult {
  bool anyPackage = false; // false: the folder holds no .zip file
  QVector<TPackageVerdict> verdicts;
  TQCList rows; // QCRows: one per sound package
  bool deep = false;
  bool cancelled = false; // a deep run stopped; packages not reached have no verdict
  int failedCount() const;
  int pagesChecked() const;
  int pagesFailed() const;
};

// What a caller may add to a run over a folder: packages it already has a verdict on
// (skip: not read again, no verdict, no row) and each verdict as soon as it is
// reached (judged: before the next package is opened, so that a record of the run
// kept by the caller survives its being killed), with its report row when sound.
struct TVerifyHooks {
  std::function<bool(const QString &file)> skip;
  std::function<void(const TPackageVerdict &, const TQC *row)> judged;
};

// Checks every package of a folder against the office selected: opens it with
// its password, reads the document and the edited office data from memory
// (nothing is extracted to disk) and checks the office, the book and every page.
class TPackageVerifier {
public:
  // keys: those the packages and their documents were made with.
  TPackageVerifier(const QString &notaryCode, const TKeys &keys);

  // Every package that passes the checks above is then read page by page.
  void SetDeepCheck(const TPackageDeepCheck *deep) { m_deep = deep; }

  TVerifyResult VerifyFolder(const QString &folder, const TRunFeedback &feedback = {},
                             const TVerifyHooks &hooks = {}) const;
  // One package of folder; appends its row to rows when it is sound.
  TPackageVerdict VerifyPackage(const QString &folder, const QString &fileName,
                                TQCList &rows) const;
  // The checks of a package already open, stem naming its book: 0 when sound,
  // otherwise the code of the failed check, with what failed in *detail when the
  // code alone does not say it. Throws when an entry cannot be read.
  int CheckOpened(const TZipArchive &zip, const QString &stem, TQC &row,
                  QString *detail = nullptr) const;

private:
  // path: the package under its own name, whatever the letter case of ".zip".
  // detail: what failed, in words, where the code alone does not say it.
  int Check(const QString &path, const QString &stem, TQC &row, QString *detail) const;
  // False when the run was cancelled inside the package.
  bool DeepCheck(const QString &folder, TPackageVerdict &verdict,
                 const TRunFeedback &feedback) const;

  QString m_notaryCode;
  TKeys m_keys;
  const TPackageDeepCheck *m_deep = nullptr;
};
