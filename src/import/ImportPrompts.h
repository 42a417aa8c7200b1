#pragma once

#include <QString>

// The questions the import asks while it decides what to touch on disk.
enum class TImportQuestion {
  DeleteLeftoverFolders,    // Yes deletes the book's archive and temporary folders
  OverwriteLeftoverFolders, // No stops the scan
};

// Everything the import says to the operator goes through here, so that the import
// dialog answers with message boxes, the command line with its flags and tests with
// queued answers.
class TImportPrompts {
public:
  virtual ~TImportPrompts() = default;
  // A refusal, an error or the success message; the text is shown as it is.
  virtual void Info(const QString &message) = 0;
  // A Yes/No question without Cancel; true for Yes.
  virtual bool Confirm(TImportQuestion question, const QString &text) = 0;
  // Pages recorded so far; the dialog repaints its progress bar here.
  virtual void Progress(int done, int total) {
    (void)done;
    (void)total;
  }
};
