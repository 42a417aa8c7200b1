#pragma once

#include <QString>

// One row of the office list, with the archive folder and the office name
// split off the stored save_path.
struct TNotaryRow {
  QString code;
  QString nin;
  QString person_name;
  int book_count = 0;
  QString save_path;   // the archive folder
  QString notary_name; // empty when the office has no name
};
