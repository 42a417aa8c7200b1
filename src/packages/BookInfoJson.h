#pragma once

#include "catalogue/BookRows.h"

#include <QByteArray>
#include <QString>

// The compact, pure-ASCII JSON of the book information document.

// A JSON string: quotation mark, backslash and solidus escaped with a
// backslash, the usual short escapes, and every other UTF-16 code unit below
// 32 or above 127 as \u with four upper-case hexadecimal digits.
QByteArray JsonString(const QString &text);
// At most 15 significant digits, no trailing zeros, no point for whole values,
// exponent notation with a capital E outside 1E-4 to 1E15.
QByteArray JsonFloat(double value);
// One row as {"column":value,...} in the table's column order.
QByteArray JsonRowObject(const TTableRows &table, qsizetype row);
