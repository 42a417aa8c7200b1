#include "packages/ZipEntryData.h"

#include <zlib.h>

#include <climits>

namespace {
constexpr int kEncryptionHeader = 12;

class TPkwareKeys {
public:
  explicit TPkwareKeys(const QByteArray &password) : m_table(get_crc_table()) {
    for (const char c : password)
      Update(uint8_t(c));
  }

  void Decrypt(uint8_t *data, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i) {
      const uint32_t t = (m_k2 | 2) & 0xFFFF;
      data[i] = uint8_t(data[i] ^ uint8_t((t * (t ^ 1)) >> 8));
      Update(data[i]);
    }
  }

private:
  void Update(uint8_t c) {
    m_k0 = uint32_t(m_table[(m_k0 ^ c) & 0xFF]) ^ (m_k0 >> 8);
    m_k1 = (m_k1 + (m_k0 & 0xFF)) * 134775813u + 1;
    m_k2 = uint32_t(m_table[(m_k2 ^ (m_k1 >> 24)) & 0xFF]) ^ (m_k2 >> 8);
  }

  const z_crc_t *m_table;
  uint32_t m_k0 = 0x12345678u;
  uint32_t m_k1 = 0x23456789u;
  uint32_t m_k2 = 0x34567890u;
};

bool Inflate(const uint8_t *in, qsizetype inSize, uint8_t *out, qsizetype outSize) {
  if (inSize > UINT_MAX || outSize >= UINT_MAX)
    return false;
  z_stream z{};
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

bool DecodeZipEntry(TRawZipEntry &entry, const QByteArray &password, QByteArray &out) {
  if (entry.size < 0 || entry.size >= UINT_MAX || (entry.encrypted && password.isEmpty()))
    return false;
  QByteArray &raw = entry.data;
  qsizetype offset = 0;
  if (entry.encrypted) {
    if (raw.size() < kEncryptionHeader)
      return false;
    TPkwareKeys keys(password);
    keys.Decrypt(reinterpret_cast<uint8_t *>(raw.data()), raw.size());
    offset = kEncryptionHeader;
  }
  const auto *in = reinterpret_cast<const uint8_t *>(raw.constData()) + offset;
  const qsizetype inSize = raw.size() - offset;
  if (entry.deflated) {
    out.resize(qsizetype(entry.size) + 1);
    if (!Inflate(in, inSize, reinterpret_cast<uint8_t *>(out.data()), qsizetype(entry.size)))
      return false;
    out.truncate(qsizetype(entry.size));
  } else {
    if (inSize != entry.size)
      return false;
    out = QByteArray(reinterpret_cast<const char *>(in), inSize);
  }
  return crc32(0, reinterpret_cast<const Bytef *>(out.constData()), uInt(out.size())) == entry.crc;
}
