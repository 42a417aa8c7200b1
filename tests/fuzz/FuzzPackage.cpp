// A package from another office, opened from memory and checked along the
// verifier's reading path: archive, "edit_info.txt", document, page entries.
#include "FuzzSupport.h"

#include "core/Keys.h"
#include "core/RC4.h"
#include "packages/PackagePassword.h"
#include "packages/TPackageVerifier.h"
#include "packages/TZipArchive.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartFuzzing();
  static const QString stem = QStringLiteral("001230045N");
  static const TKeys keys = TKeys::Defaults();
  static const QByteArray password = [] {
    TRC4 rc4;
    rc4.SetKey(keys.PackageKey);
    return PackagePasswordOfStem(rc4, stem);
  }();
  TZipArchive zip;
  if (!zip.OpenData(Bytes(data, size), password))
    return 0;
  const TPackageVerifier verifier(QStringLiteral("00123"), keys);
  TQC row;
  try {
    verifier.CheckOpened(zip, stem, row);
  } catch (const std::exception &) {
    // The verifier reports every exception of a package as that package's failure.
  }
  return 0;
}
