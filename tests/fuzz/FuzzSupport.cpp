/*
 * Gives the fuzz targets one scratch folder per process and helpers to put input there.
 * StartFuzzing must run before ScratchPath or WriteScratchFile, which use the folder without
 * checking that it exists.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_scratch;

void Quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void RemoveScratch() {
  g_scratch.reset();
}
} // namespace

void StartFuzzing() {
  // Targets call this for every input; the pointer doubles as the sign that setup is done.
  if (g_scratch)
    return;
  qInstallMessageHandler(Quiet);
  // tmpfs when the machine has one: inputs are written for every run.
  const QString base =
      QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
  g_scratch = std::make_unique<QTemporaryDir>(base + QStringLiteral("/quillon-fuzz-XXXXXX"));
  if (!g_scratch->isValid()) {
    std::fprintf(stderr, "cannot make a scratch folder under %s\n", qPrintable(base));
    std::abort();
  }
  // Exit handlers do not run on std::abort, so a crash leaves the folder behind.
  std::atexit(RemoveScratch);
}

QString ScratchPath(const QString &name) {
  return g_scratch->filePath(name);
}

QByteArray Bytes(const uint8_t *data, size_t size) {
  return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

QString WriteScratchFile(const QString &name, const QByteArray &bytes) {
  const QString path = ScratchPath(name);
  QFile file(path);
  // A short write also aborts, since the target would otherwise run on different bytes.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::abort();
  }
  return path;
}
