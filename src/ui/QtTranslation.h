#pragma once

class QCoreApplication;

// Installs Qt's own Persian texts ("qtbase_fa.qm" from Qt's translations
// folder), so that the standard dialogs and buttons Qt draws itself (folder
// chooser, print dialog, print preview) speak the language of the rest of the
// interface. Returns false when the file is not installed; the dialogs then
// stay in English.
bool InstallQtTranslation(QCoreApplication &app);
