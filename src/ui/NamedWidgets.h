#pragma once

#include <QString>

class QEvent;
class QLabel;
class QPushButton;

// Controls carry their object names from the start: tests and the style sheet find
// them by name.
QPushButton *NamedButton(const char *name, const QString &caption, const QString &hint = {});
QLabel *NamedLabel(const char *name, const QString &text = {});

// A press of Return or Enter: a field that takes it itself (an event filter) must see
// it before the dialog presses its default button.
bool IsEnterKey(const QEvent *event);
