#pragma once

#include "core/AppPaths.h"
#include "core/Keys.h"
#include "core/QuillonError.h"

#include <QStringList>

#include <cstddef>

// What every subcommand may use, made once in main: where this copy keeps its data,
// the keys in force and the page memory budget of config.ini.
struct TCliContext {
  TAppPaths paths;
  TKeys keys;
  size_t pageMemoryBudget = 0;
  bool json = false; // --json was given: every outcome is answered in JSON
};

// The exit status of every command: what happened, the same everywhere.
enum TCliExit : int {
  kExitSound = 0,    // done, and everything was sound
  kExitFindings = 1, // done, with findings: failed packages or pages, audit findings, a refusal
  kExitUsage = 2,    // the command line is wrong
  kExitUnexpected = kEscapedErrorExit, // an error no command handles
  kExitCouldNotRun = 4, // a folder or file missing or unreadable, the catalogue closed to
                        // us, a report or file that could not be written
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
int RunQcMerge(const TCliContext &ctx, const QStringList &args);

// Shared helpers of the subcommands.
void PrintLine(const QString &text);
void PrintError(const QString &text);
// Tells of an outcome other than success: message on standard error and, with
// --json, a JSON answer ({"ok": false, "exit_code", "message"}) on standard
// output. Returns exitCode.
int Fail(const TCliContext &ctx, int exitCode, const QString &message);
// A usage error of command: the problem and the command's usage; exits 2.
int UsageFailure(const TCliContext &ctx, const QString &command, const QString &problem);
// Opens the catalogue of the data folder for exclusive use; false when it cannot,
// with the operator's lines in *reason.
class TdmNotary;
bool OpenCatalogue(const TCliContext &ctx, TdmNotary &dm, QString *reason);
// OpenCatalogue, and when it fails Fail with kExitCouldNotRun; true when open.
bool OpenCatalogueOrFail(const TCliContext &ctx, TdmNotary &dm, int *exitCode);
