/*
 * Sorts a command line into values, flags and positionals in one pass; the first bad option ends
 * it, so callers test error before they use the rest.
 */
#include "CliArgs.h"

#include "core/KavoGlobal.h"

QString CliArgs::officeCode(const QString &option, QString *refusal) const {
  *refusal = OfficeCodeRefusal(value(option));
  return refusal->isEmpty() ? LeadingZeros(value(option), 5) : QString();
}

CliArgs CliArgs::Parse(const QStringList &args, const QStringList &valueOptions,
                       const QStringList &flagOptions) {
  CliArgs result;
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    if (!a.startsWith(QLatin1String("--"))) {
      result.positional << a;
    } else if (valueOptions.contains(a)) {
      if (i + 1 >= args.size()) {
        result.error = QStringLiteral("option %1 needs a value").arg(a);
        return result;
      }
      // Taking the value here steps past it, so it may itself begin with --; a repeated option
      // keeps its last value.
      result.values.insert(a, args[++i]);
    } else if (flagOptions.contains(a)) {
      result.flags.insert(a);
    } else {
      result.error = QStringLiteral("unknown option: %1").arg(a);
      return result;
    }
  }
  return result;
}
