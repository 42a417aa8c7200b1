#pragma once

#include <QByteArray>

#include <cstdint>

// The stored data of one zip entry as found in the archive: still encrypted
// (traditional PKWARE) when the entry is, still compressed.
struct TRawZipEntry {
  QByteArray data;
  bool encrypted = false;
  bool deflated = false; // otherwise stored
  uint32_t crc = 0;
  int64_t size = 0; // once inflated
};

// Decrypts entry.data in place with the password, inflates, and checks the size and CRC against
// what the archive declares. False when any of it does not check out: the
// caller then reads the entry through libzip, which says what went wrong.
// libzip decrypts through a library call per byte and key, which makes the
// reading of a package several times slower than its inflation; this is the
// same cipher with its table at hand.
bool DecodeZipEntry(TRawZipEntry &entry, const QByteArray &password, QByteArray &out);
