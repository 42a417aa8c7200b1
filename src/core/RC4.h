#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

// RC4 keyed with the 16-byte MD5 digest of a key text. Every Encrypt and
// Decrypt starts again at the beginning of the key stream, so texts are
// encrypted independently of each other. Ciphertext is upper-case hexadecimal.
class TRC4 {
public:
  bool SetKey(const QByteArray &key);
  QByteArray Encrypt(const QByteArray &input) const;
  QByteArray Decrypt(const QByteArray &input) const;

private:
  QByteArray Apply(const QByteArray &data) const;

  std::array<uint8_t, 256> m_initialState{};
  bool m_hasKey = false;
};
