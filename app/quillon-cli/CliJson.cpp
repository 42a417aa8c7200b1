#include "CliJson.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {
// The operator's texts carry the blanks that lay them out in a box or a log
// line; a machine reading the answer wants the words alone. Names of files and
// folders are kept exactly as they are.
QJsonValue Trimmed(const QJsonValue &value, bool text = false) {
  if (value.isString())
    return text ? QJsonValue(value.toString().trimmed()) : value;
  if (value.isArray()) {
    QJsonArray array;
    for (const QJsonValue &item : value.toArray())
      array.append(Trimmed(item));
    return array;
  }
  if (value.isObject()) {
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
      it.value() = Trimmed(it.value(), it.key() == QLatin1String("message") ||
                                           it.key() == QLatin1String("caption") ||
                                           it.key() == QLatin1String("text"));
    return object;
  }
  return value;
}
} // namespace

void PrintJson(const QJsonObject &document) {
  const QByteArray bytes =
      QJsonDocument(Trimmed(document).toObject()).toJson(QJsonDocument::Indented);
  std::fflush(stdout);
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fflush(stdout);
}
