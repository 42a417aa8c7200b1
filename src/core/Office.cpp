/*
 * Pads the ID for PaddedNin, but builds the prefix from the unpadded one.
 */
#include "core/Office.h"

#include "core/IdentificationText.h"
#include "core/KavoGlobal.h"

QString TOffice::PaddedNin() const {
  return LeadingZeros(nin, 10);
}

QString TOffice::IdentificationPrefix() const {
  return TIdentificationText::OfficePrefix(nin, code);
}
