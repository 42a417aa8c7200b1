#include "CliArgs.h"

#include "core/KavoGlobal.h"

#include <QCommandLineParser>

QString CliArgs::officeCode(const QString &option, QString *refusal) const {
  *refusal = OfficeCodeRefusal(value(option));
  return refusal->isEmpty() ? LeadingZeros(value(option), 5) : QString();
}

QString MissingOptionText(const QString &option) {
  return QStringLiteral("گزینه %1 داده نشده است").arg(option);
}

QString UnexpectedArgumentText(const QString &argument) {
  return QStringLiteral("آرگومان اضافه: %1").arg(argument);
}

QString OfficeNotInCatalogueText(const QString &code) {
  return QStringLiteral("دفترخانه %1 در بانک اطلاعات نیست").arg(code);
}

QString BookNotInCatalogueText(const QString &book) {
  return QStringLiteral("دفتر %1 در بانک اطلاعات نیست").arg(book);
}

CliArgs CliArgs::Parse(const QStringList &args, const QStringList &valueOptions,
                       const QStringList &flagOptions) {
  CliArgs result;
  QCommandLineParser parser;
  // "-abc" is no bundle of letters; every option here is a long one.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const auto bare = [](const QString &option) { return option.mid(2); };
  for (const QString &option : valueOptions)
    parser.addOption(QCommandLineOption(bare(option), QString(), QStringLiteral("value")));
  for (const QString &option : flagOptions)
    parser.addOption(QCommandLineOption(bare(option)));
  // The parser's own words are English; the operator is told which option it was.
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    if (a == QLatin1String("--"))
      break;
    if (valueOptions.contains(a) && i + 1 == args.size()) {
      result.error = QStringLiteral("گزینه %1 مقداری می خواهد").arg(a);
      return result;
    }
    if (valueOptions.contains(a))
      ++i;
  }
  if (!parser.parse(QStringList{QStringLiteral("quillon-cli")} + args)) {
    const QStringList unknown = parser.unknownOptionNames();
    result.error =
        unknown.isEmpty()
            ? QStringLiteral("آرگومانها خوانده نشد (%1)").arg(parser.errorText())
            : QStringLiteral("گزینه ناشناخته: %1")
                  .arg((unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) +
                       unknown.first());
    return result;
  }
  for (const QString &option : valueOptions)
    if (parser.isSet(bare(option)))
      result.m_values.insert(option, parser.values(bare(option)));
  for (const QString &option : flagOptions)
    if (parser.isSet(bare(option)))
      result.m_values.insert(option, {});
  result.positional = parser.positionalArguments();
  return result;
}
