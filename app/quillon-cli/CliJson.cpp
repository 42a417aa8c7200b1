/*
 * Writes through stdio, flushing first so that output already buffered there stays ahead of the
 * document.
 */
#include "CliJson.h"

#include <QJsonDocument>

#include <cstdio>

void PrintJson(const QJsonObject &document) {
  const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
  std::fflush(stdout);
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fflush(stdout);
}
