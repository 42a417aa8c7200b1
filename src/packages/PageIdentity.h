#pragma once

#include <QByteArray>
#include <QString>

struct TKeys;

// Who a page of a package belongs to, as its identification text names it.
struct TPageIdentity {
  QString nin;
  QString code;
  QString book_number;
  QString book_type;
  QString book_duplicated;
  QString page_number;
};

enum class TIdentityMatch {
  Own,       // names this office, book and row
  Elsewhere, // a readable text that names something else
  Unreadable // no text, not the system's hexadecimal, or not text once decrypted
};

struct TIdentityJudgement {
  TIdentityMatch match = TIdentityMatch::Unreadable;
  QString named; // what a text of another page names, for the log
  QString day;   // the eight-digit date at its end, when it has one
};

// The text is the XPSubject of a page: the identification text encrypted
// under the hidden-text key, as upper-case hexadecimal. Two forms are the
// system's own: batch processing writes national ID, office code, book number,
// book type, row number and import date; a replacement adds the book's
// duplicate mark before the row and writes the day of the replacement. The
// date is never judged.
TIdentityJudgement JudgeIdentificationText(const QByteArray &xpSubject,
                                           const TPageIdentity &expected, const TKeys &keys);
