#pragma once

#include <QString>

class QLabel;
class QPushButton;

// Controls carry their object names from the start: tests and the style sheet find
// them by name.
QPushButton *NamedButton(const char *name, const QString &caption, const QString &hint = {});
QLabel *NamedLabel(const char *name, const QString &text = {});
