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
  // Every check but the national ID's check digit. A relative folder, which the
  // chooser never gives, is refused: a window has no folder of its own to take it from
  // (the command line makes it absolute before it is judged).
  Form,
  WithNationalId // also the check digit of the national ID (the form's confirm button)
};

// The field of an entry a refusal is about.
enum class TNotaryField { None, Code, Name, NationalId, Person, Folder, BookCount };

// The first refusal for the entry, as the operator's message; empty when it passes.
// *field, when given, names the field the refusal is about.
QString ValidateNotaryEntry(const TNotaryEntry &entry, NotaryCheck check,
                            TNotaryField *field = nullptr);

// Plain-English description of what the entry masks of the form would have
// refused (non-digits, too many digits); empty when the entry fits them. Names that
// are too long are the operator's refusal, in ValidateNotaryEntry.
QString NotaryEntryFormatProblem(const TNotaryEntry &entry);

// The message shown for a national ID whose check digit is wrong.
QString InvalidNationalIdText();

// Estimated storage in gigabytes for a number of books (200 MB each), halves to even.
int EstimatedStorageGB(int books);
QString EstimatedStorageText(int books);
