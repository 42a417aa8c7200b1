#include "packages/ZipEntryData.h"

#include "packages/PkwareLane.h"

#include <zlib.h>

#include <climits>
#include <utility>

namespace {
// Bytes of encryption header before the entry's own data; they are decrypted with the rest and
// then skipped.
constexpr int kEncryptionHeader = 12;

// The next count bytes of N lanes, one byte of each in turn: the processor works on
// the independent steps of the other lanes while one lane's step waits.
template <int N> void DecryptSideBySide(TPkwareLane *lanes, const z_crc_t *table, qsizetype count) {
  for (qsizetype i = 0; i < count; ++i)
    for (int j = 0; j < N; ++j) {
      TPkwareLane &lane = lanes[j];
      const uint32_t t = (lane.k2 | 2) & 0xFFFF;
      const uint8_t plain = uint8_t(lane.data[i] ^ uint8_t((t * (t ^ 1)) >> 8));
      lane.data[i] = plain;
      // The keys advance with the plain byte, not the encrypted one, so bytes can only be
      // decrypted in sequence from the start of the entry.
      UpdateKeys(lane, table, plain);
    }
  for (int j = 0; j < N; ++j) {
    lanes[j].data += count;
    lanes[j].left -= count;
  }
}

bool Inflate(const uint8_t *in, qsizetype inSize, uint8_t *out, qsizetype outSize) {
  if (inSize > UINT_MAX || outSize >= UINT_MAX)
    return false;
  z_stream z{};
  // Negative window bits select raw deflate, as zip entries carry no zlib header or checksum.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
    return false;
  z.next_in = const_cast<Bytef *>(in);
  z.avail_in = uInt(inSize);
  // One byte of room beyond the declared size: more data than declared is a fault.
  z.next_out = out;
  z.avail_out = uInt(outSize + 1);
  const int status = inflate(&z, Z_FINISH);
  const bool whole = status == Z_STREAM_END && qsizetype(z.total_out) == outSize;
  inflateEnd(&z);
  return whole;
}
} // namespace

void DecryptZipEntries(TRawZipEntry *const *entries, int count, const QByteArray &password) {
  const z_crc_t *table = get_crc_table();
  const TPkwareLane keys = KeyedLane(password);
  TPkwareLane lanes[kMaxEntriesDecryptedAtOnce];
  int active = 0;
  for (int i = 0; i < count && active < kMaxEntriesDecryptedAtOnce; ++i) {
    TRawZipEntry &entry = *entries[i];
    if (!entry.encrypted || entry.decrypted || password.isEmpty() ||
        entry.data.size() < kEncryptionHeader)
      continue;
    lanes[active] = keys;
    lanes[active].data = reinterpret_cast<uint8_t *>(entry.data.data());
    lanes[active].left = entry.data.size();
    entry.decrypted = true;
    ++active;
  }
  // All lanes together up to the end of the shortest, then the others without it.
  while (active > 0) {
    for (int i = 1; i < active; ++i) // the shortest last
      for (int j = i; j > 0 && lanes[j - 1].left < lanes[j].left; --j)
        std::swap(lanes[j - 1], lanes[j]);
    const qsizetype step = lanes[active - 1].left;
    switch (active) {
    case 1: DecryptSideBySide<1>(lanes, table, step); break;
    case 2: DecryptSideBySide<2>(lanes, table, step); break;
    case 3: DecryptSideBySide<3>(lanes, table, step); break;
    default: DecryptSideBySide<4>(lanes, table, step); break;
    }
    while (active > 0 && lanes[active - 1].left == 0)
      --active;
  }
}

bool DecodeZipEntry(TRawZipEntry &entry, const QByteArray &password, QByteArray &out) {
  if (entry.encrypted && password.isEmpty())
    return false;
  TRawZipEntry *const one[] = {&entry};
  DecryptZipEntries(one, 1, password);
  return InflateZipEntry(entry, out);
}

bool InflateZipEntry(const TRawZipEntry &entry, QByteArray &out) {
  // Refuses encrypted data not yet decrypted, and sizes that zlib's 32-bit counters cannot hold
  // with the spare byte.
  if (entry.size < 0 || entry.size >= UINT_MAX || entry.encrypted != entry.decrypted)
    return false;
  const QByteArray &raw = entry.data;
  const qsizetype offset = entry.encrypted ? kEncryptionHeader : 0;
  const auto *in = reinterpret_cast<const uint8_t *>(raw.constData()) + offset;
  const qsizetype inSize = raw.size() - offset;
  if (entry.deflated) {
    out.resize(qsizetype(entry.size) + 1);
    if (!Inflate(in, inSize, reinterpret_cast<uint8_t *>(out.data()), qsizetype(entry.size)))
      return false;
    // Removes the spare byte that Inflate needs to notice excess data.
    out.truncate(qsizetype(entry.size));
  } else {
    if (inSize != entry.size)
      return false;
    out = QByteArray(reinterpret_cast<const char *>(in), inSize);
  }
  // A wrong password normally shows up here or as a failed inflation, since decryption itself
  // reports nothing.
  return crc32(0, reinterpret_cast<const Bytef *>(out.constData()), uInt(out.size())) == entry.crc;
}
