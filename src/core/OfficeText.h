#pragma once

#include <QString>

// An office name or a head's name is written into every package: "," separates
// the fields of the document's office line, "$" those of the edited office
// data, and a line break or another control character splits or corrupts a
// line. Such names are refused where they are typed.

QString OfficeNameField(); // "نام دفترخانه"
QString PersonNameField(); // "نام و نام خانوادگی سردفتر"

// The operator's message naming the first character of text that cannot be
// stored in the field; empty when there is none.
QString OfficeTextRefusal(const QString &text, const QString &fieldName);
