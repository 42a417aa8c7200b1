#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"
#include "VerifyRecord.h"

#include "core/QuillonError.h"
#include "packages/TQcReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>

#include <map>

namespace {
// What one verified package contributed, the last judgement of it kept: a resumed
// run, or a run over the same folder again, speaks for it anew.
struct TMergedPackage {
  QString office;
  QJsonObject record;
  bool hasRow = false;
  TQC row;
};

// The packages of one run file: a document of `verify --json`, or the JSON Lines of
// `verify --output`. False with the reason in *error when it cannot be read.
bool ReadRun(const QString &fileName, std::map<QString, TMergedPackage> &packages, QString *error) {
  QFile file(fileName);
  if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("فایل %1 وجود ندارد یا قابل خواندن نیست")
                 .arg(QDir::toNativeSeparators(fileName));
    return false;
  }
  const QByteArray bytes = file.readAll();
  QJsonParseError parse{};
  const QJsonDocument whole = QJsonDocument::fromJson(bytes, &parse);
  const auto take = [&packages](const QJsonObject &head, const QJsonObject &record,
                                const QJsonObject &row) {
    const QString folder = head.value("folder_real_path").toString(head.value("folder").toString());
    TMergedPackage merged;
    merged.office = head.value("office").toString();
    merged.record = record;
    merged.hasRow = !row.isEmpty();
    if (merged.hasRow)
      merged.row = RowFromJson(row);
    packages[folder + QLatin1Char('/') + record.value("file").toString()] = merged;
  };
  if (parse.error == QJsonParseError::NoError && whole.isObject() &&
      whole.object().contains("packages")) {
    const QJsonObject head = whole.object();
    // The report rows of a document name their books; each belongs to the package
    // of the same stem.
    QMap<QString, QJsonObject> rows;
    for (const QJsonValue &row : head.value("rows").toArray()) {
      const QJsonObject r = row.toObject();
      rows.insert(r.value("notary_code").toString() + r.value("book_no").toString() +
                      r.value("book_type").toString() + r.value("book_duplicated").toString(),
                  r);
    }
    for (const QJsonValue &record : head.value("packages").toArray()) {
      const QJsonObject p = record.toObject();
      take(head, p,
           p.value("ok").toBool() ? rows.value(p.value("stem").toString()) : QJsonObject());
    }
    return true;
  }
  QJsonObject head;
  bool any = false;
  for (const QByteArray &line : bytes.split('\n')) {
    const QJsonObject object = QJsonDocument::fromJson(line).object(); // a cut line is none
    const QString type = object.value("type").toString();
    if (type == QLatin1String("run")) {
      head = object;
      any = true;
    } else if (type == QLatin1String("package")) {
      take(head, object, object.value("row").toObject());
    }
  }
  if (!any)
    *error = QStringLiteral("فایل %1 نتیجه بررسی نیست").arg(QDir::toNativeSeparators(fileName));
  return any;
}

QJsonObject Counts(const QMap<QString, int> &counts) {
  QJsonObject object;
  for (auto it = counts.begin(); it != counts.end(); ++it)
    object[it.key()] = it.value();
  return object;
}
} // namespace

int RunQcMerge(const TCliContext &ctx, const QStringList &args) {
  const CliArgs a = CliArgs::Parse(args, {"--report-pdf"}, {"--json"});
  if (!a.error.isEmpty())
    return UsageFailure(ctx, "qc-merge", a.error);
  if (a.positional.isEmpty())
    return UsageFailure(ctx, "qc-merge", QStringLiteral("فایل نتیجه بررسی داده نشده است"));
  std::map<QString, TMergedPackage> packages;
  for (const QString &file : a.positional) {
    QString error;
    if (!ReadRun(file, packages, &error))
      return Fail(ctx, kExitCouldNotRun, error);
  }

  QSet<QString> offices, books;
  QMap<QString, int> failuresByCode, failuresByOffice, packagesByOffice;
  int failed = 0, pagesChecked = 0, pagesFailed = 0, pages = 0;
  TQCList rows;
  for (const auto &[name, merged] : packages) {
    const QJsonObject &p = merged.record;
    offices.insert(merged.office);
    books.insert(p.value("stem").toString());
    packagesByOffice[merged.office] += 1;
    pagesChecked += p.value("pages_checked").toInt();
    pagesFailed += p.value("pages_failed").toInt();
    if (!p.value("ok").toBool()) {
      ++failed;
      failuresByCode[QString::number(p.value("code").toInt())] += 1;
      failuresByOffice[merged.office] += 1;
    }
    if (merged.hasRow) {
      rows << merged.row;
      pages += merged.row.row_count;
    }
  }
  const QJsonObject summary{{"schema_version", 1},
                            {"ok", failed == 0},
                            {"runs", int(a.positional.size())},
                            {"offices", int(offices.size())},
                            {"books", int(books.size())},
                            {"packages", int(packages.size())},
                            {"failed", failed},
                            {"pages", pages},
                            {"pages_checked", pagesChecked},
                            {"pages_failed", pagesFailed},
                            {"packages_by_office", Counts(packagesByOffice)},
                            {"failures_by_code", Counts(failuresByCode)},
                            {"failures_by_office", Counts(failuresByOffice)}};
  if (a.has("--report-pdf")) {
    try {
      // The books of every run in the report's own table; under its summary, how many
      // packages failed and are not in it, and the organisation's totals.
      TQcReport report(rows);
      report.SetFailedPackages(failed);
      QStringList codes;
      for (auto it = failuresByCode.cbegin(); it != failuresByCode.cend(); ++it)
        codes << QStringLiteral("کد %1: %2").arg(it.key()).arg(it.value());
      QString line = QStringLiteral("خلاصه سازمان: %1 دفترخانه، %2 دفتر، %3 فایل ارسال (%4 "
                                    "ناسالم)، %5 صفحه بررسی شده (%6 ناسالم)")
                         .arg(offices.size())
                         .arg(books.size())
                         .arg(packages.size())
                         .arg(failed)
                         .arg(pagesChecked)
                         .arg(pagesFailed);
      if (!codes.isEmpty())
        line += QStringLiteral("؛ خطاها: ") + codes.join(QStringLiteral("، "));
      report.SetFooter(line);
      report.SavePdf(a.value("--report-pdf"));
    } catch (const QuillonError &e) {
      return Fail(ctx, kExitCouldNotRun, e.message());
    }
  }
  PrintJson(summary);
  return failed > 0 ? kExitFindings : kExitSound;
}
