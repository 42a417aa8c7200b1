#pragma once

#include "core/BookKey.h"

#include <QString>
#include <QVector>
#include <cstdint>

// One row of the QC report: a package that passed every check.
struct TQC {
  // The book; its code is the edited one when the package carries one.
  TBookKey key;
  QString notary_name;
  QString person_name;
  QString nin;
  int32_t row_count = 0; // pages the document declares
  int32_t good_count = 0;
  int32_t notbad_count = 0;
  int32_t bad_count = 0;
  int32_t missed_count = 0;
};
using TQCList = QVector<TQC>;
