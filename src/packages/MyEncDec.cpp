#include "packages/MyEncDec.h"

#include "core/Keys.h"
#include "core/QuillonError.h"

namespace {
uint16_t NextKey(uint16_t k, uint8_t c, const TKeys &keys) {
  return static_cast<uint16_t>(
      (static_cast<uint32_t>(k + c) * keys.ScrambleMultiplier + keys.ScrambleAddend) & 0xFFFF);
}
} // namespace

QString ScrambleText(const QString &text, uint16_t key, const TKeys &keys) {
  const QByteArray bytes = text.toUtf8();
  QByteArray out;
  out.reserve(bytes.size());
  uint16_t k = key;
  for (const char ch : bytes) {
    // With k = 0x1234, "A" (0x41) becomes 0x41 ^ 0x12 = 0x53, written as "53".
    const uint8_t c = static_cast<uint8_t>(ch) ^ static_cast<uint8_t>(k >> 8);
    out.append(static_cast<char>(c));
    k = NextKey(k, c, keys);
  }
  return QString::fromLatin1(out.toHex().toUpper());
}

QString UnscrambleText(const QString &text, uint16_t key, const TKeys &keys) {
  const QString upper = text.toUpper();
  const qsizetype n = upper.length() / 2;
  QByteArray out;
  out.reserve(n);
  uint16_t k = key;
  for (qsizetype i = 0; i < n; ++i) {
    bool ok = false;
    const uint value = upper.mid(2 * i, 2).toUInt(&ok, 16);
    if (!ok)
      throw QuillonError(
          QStringLiteral("«%1» عدد شانزده شانزدهی معتبری نیست").arg(upper.mid(2 * i, 2)));
    const uint8_t c = static_cast<uint8_t>(value);
    out.append(static_cast<char>(c ^ static_cast<uint8_t>(k >> 8)));
    k = NextKey(k, c, keys);
  }
  return QString::fromUtf8(out);
}
