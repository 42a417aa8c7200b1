#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target needs before its first input: Qt's warnings about
// damaged input silenced, and a private scratch folder for targets whose code under test
// reads files. The folder is removed when the run ends normally.
void StartFuzzing();
QString ScratchPath(const QString &name);
QByteArray Bytes(const uint8_t *data, size_t size);
// Writes bytes to the scratch file name and returns its path; aborts when it cannot.
QString WriteScratchFile(const QString &name, const QByteArray &bytes);
