#pragma once

#include "import/BookHelper.h"

// The book being imported: owned by the import dialog, which hands it to the dialogs it
// opens, so that two imports never share one list.
struct TImportSession {
  TPageList PageList;
  TMissedRows MissedRowList;

  // Forgets the book, as when a new folder is chosen.
  void Clear() {
    PageList.clear();
    MissedRowList.clear();
  }
};
