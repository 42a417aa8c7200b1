#pragma once

#include <QString>
#include <QVector>
#include <cstdint>

// One row of the QC report: a package that passed every check.
struct TQC {
  QString notary_code; // the edited code when the package carries one
  QString notary_name;
  QString person_name;
  QString nin;
  QString book_no;
  QString book_type;
  QString book_duplicated;
  int32_t row_count = 0; // pages the document declares
  int32_t good_count = 0;
  int32_t notbad_count = 0;
  int32_t bad_count = 0;
  int32_t missed_count = 0;
};
using TQCList = QVector<TQC>;
