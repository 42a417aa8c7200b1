#pragma once

#include "import/BookHelper.h"

#include <QJsonObject>
#include <QString>

// What quillon-cli import answers with --json. The command fills it as it
// goes; whatever it reached is printed when it ends.
struct TImportReport {
  QString office;
  QString book_number;
  QString book_type;
  QString book_duplicated;
  bool processed = false; // pages went through batch processing
  TPageList pages;
  bool recorded = false;
  QString archive_folder;
  QString message; // the refusal or the recording message

  QJsonObject ToJson(int exitCode) const;
};
