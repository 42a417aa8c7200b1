#pragma once

class QCoreApplication;

// Installs Qt's own Persian texts ("qtbase_fa.qm" from Qt's translations
// folder), so that the standard dialogs and buttons Qt draws itself (folder
// chooser, print dialog, print preview) speak the language of the rest of the
// interface, and after it the few texts that file lacks, which the program
// carries itself. Returns false when Qt's file is not installed; the dialogs
// then stay mostly in English.
bool InstallQtTranslation(QCoreApplication &app);
