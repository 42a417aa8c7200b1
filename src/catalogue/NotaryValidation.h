#pragma once

#include <QString>

// The data of one office as the operator enters it.
struct TNotaryEntry {
  QString code;
  QString notaryName;
  QString nin;
  QString person;
  QString folder;
  QString bookCountText;

  // The number of books; 0 when the text is empty or not a number.
  int bookCount() const;
  // Code padded to five digits, the other texts trimmed as they are stored; a relative
  // folder (typed on a command line) taken from the current folder and made absolute.
  TNotaryEntry normalised() const;
};

enum class NotaryCheck {
  // The checks of the confirm button (the national ID is checked on leaving its field).
  // A relative folder, which the chooser never gives, is refused: a window has no
  // folder of its own to take it from.
  Form,
  WithNationalId // also the check digit of the national ID, for entries without a form
};

// The first refusal for the entry, as the operator's message; empty when it passes.
QString ValidateNotaryEntry(const TNotaryEntry &entry, NotaryCheck check);

// Plain-English description of what the entry masks of the form would have
// refused (non-digits, too many digits); empty when the entry fits them. Names that
// are too long are the operator's refusal, in ValidateNotaryEntry.
QString NotaryEntryFormatProblem(const TNotaryEntry &entry);

// The message shown for a national ID whose check digit is wrong.
QString InvalidNationalIdText();

// Estimated storage in gigabytes for a number of books (200 MB each), halves to even.
int EstimatedStorageGB(int books);
QString EstimatedStorageText(int books);
