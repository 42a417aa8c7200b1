#pragma once

#include <QJsonObject>

// Prints one JSON document on standard output (UTF-8, indented): the answer
// of a subcommand given --json, in place of its tables.
void PrintJson(const QJsonObject &document);
