#pragma once

#include <QFont>
#include <QString>

class QApplication;

// The name of the visual theme; any consistent theme may stand in for it.
QString DefaultThemeName();

// The application's font: one sans family for Persian and Latin text alike,
// at a size read without effort.
QFont InterfaceFont();

// Lays the whole interface out right to left, gives Tahoma a Persian-capable
// sans stand-in where it is missing, and applies the named theme (the default
// for an unknown name).
void ApplyTheme(QApplication &app, const QString &themeName = DefaultThemeName());
