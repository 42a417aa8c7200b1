#pragma once

#include <QStringList>

// Each subcommand takes the arguments after its name and returns the exit code.
int RunOffice(const QStringList &args);
int RunCheckImage(const QStringList &args);
int RunBackup(const QStringList &args);
int RunStats(const QStringList &args);
int RunImport(const QStringList &args);
int RunExport(const QStringList &args);
int RunVerify(const QStringList &args);
int RunEditPackages(const QStringList &args);
int RunPaths(const QStringList &args);
int RunAudit(const QStringList &args);

// Shared helpers of the subcommands.
void PrintLine(const QString &text);
void PrintError(const QString &text);
// Opens the catalogue beside the executable for exclusive use; prints the
// reason and returns false when it cannot.
class TdmNotary;
bool OpenCatalogue(TdmNotary &dm);
