#pragma once

#include <QString>

class QApplication;

// The name of the visual theme; any consistent theme may stand in for it.
QString DefaultThemeName();

// Lays the whole interface out right to left, gives Tahoma a Persian-capable
// stand-in where it is missing, and applies the named theme (the default for
// an unknown name).
void ApplyTheme(QApplication &app, const QString &themeName = DefaultThemeName());
