#pragma once

#include <QString>

class QWidget;

// The one way to ask the operator for a folder or a file; empty when cancelled.
QString ChooseFolder(QWidget *parent, const QString &title, const QString &startFolder);
QString ChooseFile(QWidget *parent, const QString &title, const QString &startFolder,
                   const QString &filter);
