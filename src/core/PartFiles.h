#pragma once

#include "core/OsUtils.h"

#include <QRegularExpression>
#include <QString>

// The names under which this program makes a file before it is complete: "." + the
// final name + "." + random hexadecimal digits + ".part", beside the final name. Such
// a file is hidden, never taken for what it was to become, and recognised when a run
// was cut short. The zip library writes an archive into "<archive name>.XXXXXX"
// (six letters or digits) beside it, and the catalogue engine keeps its journal in
// "<catalogue name>-journal"; this program hands either only a part name, so those
// beside a part name count as its own too. Nothing beside a final name does: the
// user's "001230045N.zip.backup" or "notary_db.ldat.old001" has the zip library's
// form but was never made here.

// A part name beside finalName (a path) that no file bears yet.
QString UnusedPartName(const QString &finalName);

// True when name (a file name without folder) is one of the temporary names above for
// a final name that finalNames matches whole.
bool IsPartName(const QString &name, const QRegularExpression &finalNames);

// Removes the files of folder that IsPartName recognises; returns how many.
int RemovePartFiles(const QString &folder, const QRegularExpression &finalNames);

// One run of this program making files in a folder. A run that finds no other run
// of this program working there removes the part files earlier runs left behind
// (killed, or stopped by a power cut); while it lives, later runs leave its own part
// files alone.
class TFolderRun {
public:
  enum class Company {
    Shared, // other runs may work in the folder at the same time
    Alone   // waits a few seconds for the others to end and keeps them out
  };
  TFolderRun(const QString &folder, const QRegularExpression &finalNames,
             Company company = Company::Shared);

  // False when the folder could not be locked (then nothing was removed).
  bool locked() const { return m_locked; }

private:
  OsUtils::TFileLock m_lock;
  bool m_locked = false;
};
