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
  int64_t size = 0;       // once inflated
  bool decrypted = false; // data decrypted in place (DecryptZipEntries)
};

// Decrypts entry.data in place with the password, inflates, and checks the size and CRC against
// what the archive declares. False when any of it does not check out: the
// caller then reads the entry through libzip, which says what went wrong.
// libzip decrypts through a library call per byte and key, which makes the
// reading of a package several times slower than its inflation; this is the
// same cipher with its table at hand.
bool DecodeZipEntry(TRawZipEntry &entry, const QByteArray &password, QByteArray &out);

// At most this many entries are decrypted side by side.
constexpr int kMaxEntriesDecryptedAtOnce = 4;
// Decrypts the data of up to kMaxEntriesDecryptedAtOnce encrypted entries in place.
// Each step of the cipher waits on the one before, so one entry keeps a processor
// mostly waiting; the steps of different entries do not wait on each other, and run
// side by side at about the speed of one. Entries not encrypted are left as they are.
void DecryptZipEntries(TRawZipEntry *const *entries, int count, const QByteArray &password);
// Inflates the data of an entry decrypted by DecryptZipEntries (or not encrypted)
// and checks its size and CRC; false when they do not check out.
bool InflateZipEntry(const TRawZipEntry &entry, QByteArray &out);
