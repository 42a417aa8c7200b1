#pragma once

// The catalogue engine: SQLCipher's C interface with its key functions.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <initializer_list>

// Keys a connection as a catalogue and fixes the file's format. Every catalogue
// so far was written by SQLCipher 3 with its own defaults (pages of 1024 bytes,
// 64,000 PBKDF2 rounds, SHA-1 for the key and the page HMAC); SQLCipher 4 would
// take other defaults and not open them. Naming the four settings keeps one format
// on every version: a catalogue written on one system opens on the other and back,
// and nothing is ever converted. SQLCipher 3 has no name for the two algorithms and
// passes over them; its own choice is the one named. Must come before the first
// read; returns SQLite's result code. SQLCipher 4 also writes its own English log lines
// (a damaged page, say) to standard error, where an operator would meet them; the
// program says what failed itself, so that log is off (SQLCipher 3 has none).
inline int KeyCatalogue(sqlite3 *db, const char *password, int size) {
  int rc = sqlite3_key(db, password, size);
  for (const char *setting : {"PRAGMA cipher_log_level = NONE", "PRAGMA cipher_page_size = 1024",
                              "PRAGMA kdf_iter = 64000", "PRAGMA cipher_hmac_algorithm = HMAC_SHA1",
                              "PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1"})
    if (rc == SQLITE_OK)
      rc = sqlite3_exec(db, setting, nullptr, nullptr, nullptr);
  return rc;
}
