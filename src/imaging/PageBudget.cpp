/*
 * Estimates a page's memory from its dimensions alone and compares the estimate with a
 * configurable ceiling. The functions share no state: the caller carries the budget and the
 * estimate, with its own extras added, into the check, which returns silently or throws.
 */
#include "imaging/PageBudget.h"

#include "core/IniFiles.h"
#include "imaging/CodecError.h"

#include <QSettings>

#include <string>

namespace {
// Rounds up, so a need one byte over a 1024 MiB budget reads as 1025 MiB, not as equal to it.
std::string MiB(size_t bytes) {
  return std::to_string((bytes + (size_t(1) << 20) - 1) >> 20) + " MiB";
}
} // namespace

size_t ReadPageMemoryBudget(const QString &iniFileName) {
  if (!IniFileIsPlain(iniFileName))
    return kDefaultPageBudget;
  QSettings ini(iniFileName, QSettings::IniFormat);
  bool ok = false;
  const qlonglong mib = ini.value(QStringLiteral("CONFIG/page_memory_mib")).toLongLong(&ok);
  // The upper bound keeps the shift below at 2^50 bytes or less.
  if (!ok || mib <= 0 || mib > (qlonglong(1) << 30))
    return kDefaultPageBudget;
  return size_t(mib) << 20;
}

// Sides must not be negative, as the casts would make them huge. For 16 x 16: 867 + 3072 = 3939
// bytes, and 832 more when encoded.
size_t PageBufferBytes(int width, int height, bool encoded) {
  const size_t w = size_t(width), h = size_t(height);
  size_t bytes = (w + 1) * (h + 1) * 3 + w * 3 * 64;
  if (encoded) {
    // 4:2:0 YCbCr: per 16 x 16 pixels four luma and two chroma blocks of 64
    // two-byte coefficients; the result rarely outgrows a quarter byte a pixel.
    bytes += ((w + 15) / 16) * ((h + 15) / 16) * 6 * 128;
    bytes += w * h / 4;
  }
  return bytes;
}

void CheckPageBudget(int width, int height, size_t needed, size_t budget) {
  if (needed > budget)
    throw TCodecError("its " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels need about " + MiB(needed) + ", above the memory budget of " +
                          MiB(budget) + " for one page",
                      TImageFault::TooLarge);
}
