#pragma once

#include "import/BookHelper.h"

#include <QJsonArray>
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
  QJsonArray repeats; // pairs of pages that look like one page photographed twice
  bool recorded = false;
  QString archive_folder;
  QString message; // the refusal or the recording message

  QJsonObject ToJson(int exitCode) const;
};
