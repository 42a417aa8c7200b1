#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Runs one of the project's executables to its end and keeps what it said.
struct CliResult {
  int code = -1;
  QString out;
  QString err;
};

inline CliResult RunCli(const QString &program, const QStringList &args, int timeoutMs = 60000) {
  QProcess p;
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(timeoutMs)) << program.toStdString() << " did not end in time";
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}
