#pragma once

#include <QString>

// A notary office as the catalogue's office list keeps it, with the archive folder
// and the office name split off the stored save_path. The office chosen in the office
// list is one of these (`NOTARY_CODE` is code, `NOTARY_NAME` notary_name and
// `NOTARY_PATH` save_path); every field is empty while none is chosen. The ID and the
// name of the head of office are kept as typed: the office list and the book
// information document show them so.
struct TOffice {
  QString code;
  QString nin;
  QString person_name;
  int book_count = 0;  // the books the office expects, for the disk space estimate
  QString save_path;   // the archive folder
  QString notary_name; // empty when the office has no name

  bool IsChosen() const { return !code.isEmpty(); }
  // `NOTARY_NIN`: the ID left-padded with zeros to ten digits.
  QString PaddedNin() const;
  // `NOTARY_PERSON`: the head of office's name without leading or trailing blanks.
  QString Person() const { return person_name.trimmed(); }
  // How the identification text of every page of the office begins.
  QString IdentificationPrefix() const;
};
