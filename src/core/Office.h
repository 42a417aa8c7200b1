#pragma once

#include <QString>

// The office chosen in the office list, as a value; every field is empty while none
// is chosen. `NOTARY_NIN` is padded to ten digits and `NOTARY_PERSON` trimmed.
struct TOffice {
  QString NOTARY_CODE;
  QString NOTARY_NAME;
  QString NOTARY_PATH;
  QString NOTARY_NIN;
  QString NOTARY_PERSON;

  bool IsChosen() const { return !NOTARY_CODE.isEmpty(); }
};
