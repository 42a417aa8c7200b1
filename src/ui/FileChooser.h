#pragma once

#include <QString>

class QWidget;

// The one way to ask the operator for a folder or a file; empty when cancelled.
// Both open at startFolder (the folder remembered for that task) when it
// exists, else at the operator's home folder, never the program's own folder.
QString ChooseFolder(QWidget *parent, const QString &title, const QString &startFolder);
QString ChooseFile(QWidget *parent, const QString &title, const QString &startFolder,
                   const QString &filter);

// The folder a chooser given startFolder opens at.
QString ChooserStartFolder(const QString &startFolder);

// Where the chooser of a path field opens: the folder the field names when it exists,
// else the folder last chosen with it, else remembered (a folder kept in config.ini);
// empty when none of them exists.
QString FieldStartFolder(const QString &fieldText, const QString &lastChosen,
                         const QString &remembered = {});
