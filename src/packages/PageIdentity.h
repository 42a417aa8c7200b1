#pragma once

#include "core/IdentificationText.h"

#include <QByteArray>
#include <QString>

struct TKeys;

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
// under the hidden-text key, as upper-case hexadecimal. expected names the
// page's office, book (with its duplicate mark) and row; either form of the
// system's text is its own. The date is never judged, expected's is not read.
TIdentityJudgement JudgeIdentificationText(const QByteArray &xpSubject,
                                           const TIdentificationText &expected, const TKeys &keys);
