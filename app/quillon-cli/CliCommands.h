#pragma once

#include "core/AppPaths.h"
#include "core/Keys.h"

#include <QStringList>

#include <cstddef>

// What every subcommand may use, made once in main: where this copy keeps its data,
// the keys in force and the page memory budget of config.ini.
struct TCliContext {
  TAppPaths paths;
  TKeys keys;
  size_t pageMemoryBudget = 0;
};

// Each subcommand takes the arguments after its name and returns the exit code.
int RunOffice(const TCliContext &ctx, const QStringList &args);
int RunCheckImage(const TCliContext &ctx, const QStringList &args);
int RunBackup(const TCliContext &ctx, const QStringList &args);
int RunStats(const TCliContext &ctx, const QStringList &args);
int RunImport(const TCliContext &ctx, const QStringList &args);
int RunExport(const TCliContext &ctx, const QStringList &args);
int RunVerify(const TCliContext &ctx, const QStringList &args);
int RunEditPackages(const TCliContext &ctx, const QStringList &args);
int RunPaths(const TCliContext &ctx, const QStringList &args);
int RunAudit(const TCliContext &ctx, const QStringList &args);
int RunHistory(const TCliContext &ctx, const QStringList &args);

// Shared helpers of the subcommands.
void PrintLine(const QString &text);
void PrintError(const QString &text);
// Opens the catalogue of the data folder for exclusive use; prints the reason and
// returns false when it cannot.
class TdmNotary;
bool OpenCatalogue(const TCliContext &ctx, TdmNotary &dm);

// The refusals of an office or a book that the catalogue does not hold.
QString OfficeNotInCatalogueText(const QString &code);
QString BookNotInCatalogueText(const QString &book);
