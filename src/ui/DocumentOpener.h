#pragma once

#include <QString>
#include <functional>

// Opens a document with the application the system associates with it; true when it was
// handed over. Tests put their own opener in place to see what would be opened.
using TDocumentOpener = std::function<bool(const QString &path)>;
bool OpenWithSystem(const QString &path);
// OpenWithSystem through the xdg-open at xdgOpen: true only when it handed the file over.
bool OpenWithXdgOpen(const QString &xdgOpen, const QString &path);

// Opens the user manual helpFile (`HELP_FN`) with opener; a manual that is missing or
// cannot be opened is told to the operator by name.
void OpenUserManual(const QString &helpFile, const TDocumentOpener &opener);
QString MissingManualText(const QString &path);
