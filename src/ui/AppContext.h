#pragma once

#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/Office.h"
#include "imaging/PageBudget.h"
#include "ui/DocumentOpener.h"

#include <utility>

class TdmNotary;

// What the windows of one run share, made in main and handed to each window that
// needs it: where things live, the folders of config.ini, the catalogue and the
// office chosen in the office list.
struct TAppContext {
  TAppContext(TdmNotary &catalogue, TAppPaths appPaths)
      : dm(catalogue), paths(std::move(appPaths)) {}

  TdmNotary &dm;
  TAppPaths paths;
  TConfig config;
  TOffice office;
  // The memory one page may take while it is processed (config.ini's page_memory_mib).
  size_t pageMemoryBudget = kDefaultPageBudget;
  // How documents such as the manual are opened; tests put their own in place.
  TDocumentOpener openDocument = OpenWithSystem;
};
