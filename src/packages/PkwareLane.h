#pragma once

#include <QByteArray>

#include <zlib.h>

#include <cstdint>

// The keys of the traditional PKWARE cipher over one zip entry, and the part of the entry's
// data still to go through it. The cipher's steps use zlib's CRC table directly: a library
// call per byte and key makes the cipher several times slower than inflation.
struct TPkwareLane {
  uint32_t k0 = 0x12345678u;
  uint32_t k1 = 0x23456789u;
  uint32_t k2 = 0x34567890u;
  uint8_t *data = nullptr;
  qsizetype left = 0;
};

inline void UpdateKeys(TPkwareLane &lane, const z_crc_t *table, uint8_t c) {
  lane.k0 = uint32_t(table[(lane.k0 ^ c) & 0xFF]) ^ (lane.k0 >> 8);
  lane.k1 = (lane.k1 + (lane.k0 & 0xFF)) * 134775813u + 1;
  lane.k2 = uint32_t(table[(lane.k2 ^ (lane.k1 >> 24)) & 0xFF]) ^ (lane.k2 >> 8);
}

// The keys after the password, where every entry of an archive starts.
inline TPkwareLane KeyedLane(const QByteArray &password) {
  TPkwareLane lane;
  const z_crc_t *table = get_crc_table();
  for (const char c : password)
    UpdateKeys(lane, table, uint8_t(c));
  return lane;
}
