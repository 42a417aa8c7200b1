#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// Options of the form --name value and --flag, with the leftover positionals.
struct CliArgs {
  QMap<QString, QString> values;
  QSet<QString> flags;
  QStringList positional;
  QString error; // plain English usage error, empty when the arguments parse

  // valueOptions take a value; flagOptions do not. Anything else is an error.
  static CliArgs Parse(const QStringList &args, const QStringList &valueOptions,
                       const QStringList &flagOptions);
  bool has(const QString &option) const {
    return values.contains(option) || flags.contains(option);
  }
  QString value(const QString &option) const { return values.value(option); }
  // The office code given with option, padded to five digits; empty, with the
  // operator's message in *refusal, when it is more than five digits or not digits.
  QString officeCode(const QString &option, QString *refusal) const;
};
