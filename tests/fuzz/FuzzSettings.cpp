// "config.ini" and "keys.ini" as the programs read them at start-up, and what
// they then do with what they read.
#include "FuzzSupport.h"

#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/BookKey.h"
#include "core/KavoGlobal.h"
#include "core/Keys.h"
#include "core/RC4.h"
#include "packages/MyEncDec.h"
#include "packages/PackagePassword.h"

#include <QFile>

#include <cstdlib>

namespace {
// A fresh name for every input: QSettings keeps files it has read in a cache
// that it only checks by modification time.
QString NextIniName(const char *kind) {
  static unsigned counter = 0;
  return QStringLiteral("%1-%2.ini").arg(QLatin1String(kind)).arg(++counter);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartFuzzing();
  const QByteArray bytes = Bytes(data, size);

  const QString config = WriteScratchFile(NextIniName("config"), bytes);
  const TConfig loaded = LoadConfig(config);
  // The folders chosen are written back on the next choice and must survive it.
  const QString saved = ScratchPath(NextIniName("saved"));
  if (!SaveConfig(saved, loaded, nullptr))
    std::abort();
  const TConfig again = LoadConfig(saved);
  if (again.IMPORT_PATH != loaded.IMPORT_PATH || again.EXPORT_PATH != loaded.EXPORT_PATH)
    std::abort();
  QFile::remove(config);
  QFile::remove(saved);

  const QString keysFile = WriteScratchFile(NextIniName("keys"), bytes);
  const TKeys keys = TKeys::Load(keysFile);
  QFile::remove(keysFile);
  TRC4 rc4;
  rc4.SetKey(keys.PackageKey);
  PackagePassword(
      rc4, TBookKey{QStringLiteral("00123"), QStringLiteral("0045"), QStringLiteral("N"), {}});
  const QString text = QStringLiteral("00123,0012345679,علی رضایی");
  if (UnscrambleText(ScrambleText(text, keys.OfficeLineKey, keys), keys.OfficeLineKey, keys) !=
      text)
    std::abort();
  return 0;
}
