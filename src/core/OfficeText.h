#pragma once

#include <QString>

// An office name or a head's name is written into every package: "," separates
// the fields of the document's office line, "$" those of the edited office
// data, and a line break or another control character splits or corrupts a
// line. Such names are refused where they are typed.

// The longest office name or head's name, in characters, that the catalogue and the
// package documents keep.
constexpr int kOfficeTextMaxLength = 50;

QString OfficeNameField(); // "نام دفترخانه"
QString PersonNameField(); // "نام و نام خانوادگی سردفتر"

// The operator's message naming the first character of text that cannot be
// stored in the field; empty when there is none.
QString OfficeTextRefusal(const QString &text, const QString &fieldName);

// The operator's message for a text longer than kOfficeTextMaxLength, naming its length;
// empty when it fits.
QString OfficeTextLengthRefusal(const QString &text, const QString &fieldName);

// The shortest head's name, in characters without the blanks around it, that the office
// form and the package editor take.
constexpr int kPersonNameMinLength = 4;

// The one rule for a head's name wherever it is typed: long enough, not too long, and
// without a character that cannot be stored. Empty when it passes.
QString PersonNameRefusal(const QString &person);
