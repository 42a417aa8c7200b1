#pragma once

#include <QString>
#include <QStringList>

// The help of quillon-cli: all commands, or one with its options. Option names,
// command names and values are the program's own words; what they do is told in
// Persian.
QString GeneralHelp();
// Empty text for a command that does not exist.
QString CommandHelp(const QString &command);
// The usage lines of a command, printed after a usage error.
QString CommandUsage(const QString &command);
QStringList CommandNames();
