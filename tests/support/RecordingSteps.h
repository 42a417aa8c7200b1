#pragma once

#include "core/OsUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>

// Stands in for the disk in the durable steps: each step is done for real and noted
// as "sync <path>", "rename <from> -> <to>" or "sync-folder <path>", paths relative to
// base. onStep, when set, runs after each step with its note, so that a test can look
// at what else has happened by then (a commit, a catalogue mark, a removed file).
class TRecordingSteps : public OsUtils::TDurableSteps {
public:
  explicit TRecordingSteps(QString base) : m_base(std::move(base)) {}

  bool SyncFile(const QString &fileName, QString *error) const override {
    return Note(QStringLiteral("sync ") + Relative(fileName),
                OsUtils::TDurableSteps::SyncFile(fileName, error));
  }
  bool SyncFolder(const QString &folder, QString *error) const override {
    return Note(QStringLiteral("sync-folder ") + Relative(folder),
                OsUtils::TDurableSteps::SyncFolder(folder, error));
  }
  bool Rename(const QString &from, const QString &to, bool replace, QString *error) const override {
    return Note(QStringLiteral("rename ") + Relative(from) + QStringLiteral(" -> ") + Relative(to),
                OsUtils::TDurableSteps::Rename(from, to, replace, error));
  }

  // The notes of the steps that matched, in order.
  QStringList Matching(const QString &pattern) const { return notes.filter(pattern); }

  mutable QStringList notes;
  std::function<void(const QString &note)> onStep;

private:
  bool Note(const QString &note, bool done) const {
    notes << note;
    if (onStep)
      onStep(note);
    return done;
  }
  QString Relative(const QString &path) const {
    const QString relative = QDir(m_base).relativeFilePath(QFileInfo(path).absoluteFilePath());
    return relative.isEmpty() ? QStringLiteral(".") : relative;
  }

  QString m_base;
};
