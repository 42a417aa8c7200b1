#pragma once

#include <QString>
#include <functional>

// Opens a document with the application the system associates with it; true when it was
// handed over. Tests put their own opener in place to see what would be opened.
using TDocumentOpener = std::function<bool(const QString &path)>;
void SetDocumentOpener(TDocumentOpener opener); // an empty one restores the system's
bool OpenDocument(const QString &path);

// Opens the user manual `HELP_FN`; a manual that is missing or cannot be opened is told to
// the operator by name.
void OpenUserManual();
QString MissingManualText(const QString &path);
