#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Options of the form --name value (or --name=value) and --flag, with the
// leftover positionals, read by QCommandLineParser.
struct CliArgs {
  QStringList positional;
  QString error; // the operator's usage error, empty when the arguments parse

  // valueOptions take a value; flagOptions do not. Anything else is an error.
  static CliArgs Parse(const QStringList &args, const QStringList &valueOptions,
                       const QStringList &flagOptions);
  bool has(const QString &option) const { return m_values.contains(option); }
  // The last value given with option; empty when it was not given.
  QString value(const QString &option) const {
    return m_values.value(option).isEmpty() ? QString() : m_values.value(option).last();
  }
  // Every value of an option given more than once, in the order given.
  QStringList values(const QString &option) const { return m_values.value(option); }
  // The office code given with option, padded to five digits; empty, with the
  // operator's message in *refusal, when it is more than five digits or not digits.
  QString officeCode(const QString &option, QString *refusal) const;

private:
  QMap<QString, QStringList> m_values; // a flag holds no value
};

// The operator's words for the usage errors every command shares.
QString MissingOptionText(const QString &option);
QString UnexpectedArgumentText(const QString &argument);
// The refusals of an office or a book the catalogue does not hold.
QString OfficeNotInCatalogueText(const QString &code);
QString BookNotInCatalogueText(const QString &book);
