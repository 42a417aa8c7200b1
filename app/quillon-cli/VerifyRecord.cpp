#include "VerifyRecord.h"

#include "core/FileHelper.h"
#include "core/FileWriting.h"
#include "core/KavoGlobal.h"
#include "core/OsUtils.h"
#include "packages/TPackageVerifier.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>

QString VerdictReasonKey(int code) {
  switch (code) {
  case 0: return QStringLiteral("sound");
  case 1: return QStringLiteral("file_name");
  case 2: return QStringLiteral("not_opened");
  case 3: return QStringLiteral("no_book_document");
  case 4: return QStringLiteral("empty_book_document");
  case 5: return QStringLiteral("book_of_other_office");
  case 6: return QStringLiteral("page_image_missing");
  case 8: return QStringLiteral("page_count");
  case 9: return QStringLiteral("entry_damaged");
  case 10: return QStringLiteral("page_not_decodable");
  case 11: return QStringLiteral("text_of_other_page");
  case 12: return QStringLiteral("page_size");
  case 13: return QStringLiteral("no_readable_text");
  case 14: return QStringLiteral("row_without_image");
  case 15: return QStringLiteral("image_without_row");
  case 16: return QStringLiteral("unencrypted_entry");
  case 41: return QStringLiteral("other_office");
  default: break;
  }
  return code < 0 ? QStringLiteral("unreadable") : QStringLiteral("code_%1").arg(code);
}

QString KeysFingerprint(const TKeys &keys) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData("quillon-keys-1");
  for (const QByteArray &key : {keys.HiddenTextKey, keys.BookInfoKey, keys.PackageKey}) {
    hash.addData(QByteArray::number(key.size()) + ':');
    hash.addData(key);
  }
  for (const uint16_t value :
       {keys.OfficeLineKey, keys.EditInfoKey, keys.ScrambleMultiplier, keys.ScrambleAddend})
    hash.addData(QByteArray::number(value) + ';');
  return QString::fromLatin1(hash.result().toHex().left(16));
}

QJsonObject RunHeader(const QString &folder, const QString &office, bool deep, const TKeys &keys) {
  return {{"schema_version", kVerifySchemaVersion},
          {"tool", "quillon-cli"},
          {"tool_version", GetAppVersion()},
          {"host", QSysInfo::machineHostName()},
          {"folder", folder},
          {"folder_real_path", QFileInfo(folder).canonicalFilePath()},
          {"office", office},
          {"deep", deep},
          {"keys_fingerprint", KeysFingerprint(keys)},
          {"started_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
}

QJsonObject RowJson(const TQC &row) {
  return {{"notary_code", row.key.code},
          {"notary_name", row.notary_name},
          {"person_name", row.person_name},
          {"nin", row.nin},
          {"book_no", row.key.number},
          {"book_type", row.key.type},
          {"book_duplicated", row.key.duplicate},
          {"row_count", row.row_count},
          {"good_count", row.good_count},
          {"notbad_count", row.notbad_count},
          {"bad_count", row.bad_count},
          {"missed_count", row.missed_count}};
}

TQC RowFromJson(const QJsonObject &object) {
  TQC row;
  row.key = {object.value("notary_code").toString(), object.value("book_no").toString(),
             object.value("book_type").toString(), object.value("book_duplicated").toString()};
  row.notary_name = object.value("notary_name").toString();
  row.person_name = object.value("person_name").toString();
  row.nin = object.value("nin").toString();
  row.row_count = object.value("row_count").toInt();
  row.good_count = object.value("good_count").toInt();
  row.notbad_count = object.value("notbad_count").toInt();
  row.bad_count = object.value("bad_count").toInt();
  row.missed_count = object.value("missed_count").toInt();
  return row;
}

QJsonObject PackageRecord(const TPackageVerdict &verdict, const TFileDigest &digest) {
  QJsonObject object{{"file", verdict.file}, {"stem", verdict.stem},
                     {"code", verdict.code}, {"reason_key", VerdictReasonKey(verdict.code)},
                     {"ok", verdict.ok()},   {"message", verdict.line.trimmed()}};
  if (digest.read) {
    object["size"] = qint64(digest.size);
    object["sha256"] = digest.sha256;
  }
  if (verdict.deepChecked) {
    object["pages_checked"] = verdict.pagesChecked;
    object["pages_failed"] = verdict.pagesFailed;
    QJsonArray failures;
    for (const TDeepFailure &failure : verdict.deepFailures)
      failures.append(QJsonObject{{"file", failure.file},
                                  {"code", failure.code},
                                  {"reason_key", VerdictReasonKey(failure.code)},
                                  {"message", failure.detail.trimmed()}});
    object["failures"] = failures;
    // Every page, the sound ones with their sizes too: a record of what was read.
    QJsonArray pages;
    for (const TDeepPage &page : verdict.deepPages) {
      QJsonArray codes;
      for (const TDeepFailure &failure : verdict.deepFailures)
        if (failure.file.compare(page.file, Qt::CaseInsensitive) == 0)
          codes.append(failure.code);
      pages.append(QJsonObject{{"file", page.file},
                               {"bytes", page.bytes},
                               {"width", page.width},
                               {"height", page.height},
                               {"ok", codes.isEmpty()},
                               {"codes", codes}});
    }
    object["pages"] = pages;
  }
  return object;
}

bool TVerifyLog::Open(const QString &fileName, QString *error) {
  m_file.setFileName(fileName);
  if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
    return true;
  *error = QStringLiteral("فایل %1 نوشته نمی شود (%2)").arg(fileName, m_file.errorString());
  return false;
}

bool TVerifyLog::Append(const QJsonObject &line, QString *error) {
  const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
  QString reason;
  if (WriteAll(m_file, bytes.constData(), bytes.size()) &&
      OsUtils::SyncPath(m_file.fileName(), &reason))
    return true;
  *error = QStringLiteral("فایل %1 نوشته نمی شود (%2)")
               .arg(m_file.fileName(), reason.isEmpty() ? m_file.errorString() : reason);
  return false;
}

QMap<QString, TFileDigest> TVerifyLog::Judged(const QString &fileName) {
  QMap<QString, TFileDigest> judged;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    return judged;
  while (!file.atEnd()) {
    const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
    if (line.value("type").toString() != QLatin1String("package") || !line.contains("sha256"))
      continue;
    TFileDigest digest;
    digest.read = true;
    digest.size = line.value("size").toInteger();
    digest.sha256 = line.value("sha256").toString();
    judged.insert(line.value("file").toString(), digest);
  }
  return judged;
}

bool TVerifyLog::IsRecord(const QString &fileName) {
  QFile file(fileName);
  if (!OpenRegularFile(file, nullptr))
    return false;
  const QJsonObject first = QJsonDocument::fromJson(file.readLine(64 * 1024)).object();
  return first.value("type").toString() == QLatin1String("run");
}
