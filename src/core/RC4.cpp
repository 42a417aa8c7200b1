/*
 * Turns bytes into hexadecimal cipher text and back by XORing them with a key stream. SetKey has
 * to succeed first: it fills m_initialState, and until then Encrypt and Decrypt return an empty
 * array. Both run through Apply, which undoes itself, since XOR with the same stream restores the
 * input.
 */
#include "core/RC4.h"

#include <QCryptographicHash>

#include <cstring>

namespace {
const char kHexDigits[] = "0123456789ABCDEF";
}

bool TRC4::SetKey(const QByteArray &key) {
  // Cleared first, so that a failed digest leaves no earlier key in force.
  m_hasKey = false;
  const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Md5);
  if (digest.size() != 16)
    return false;
  for (int i = 0; i < 256; ++i)
    m_initialState[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + m_initialState[i] + static_cast<uint8_t>(digest[i % 16]));
    std::swap(m_initialState[i], m_initialState[j]);
  }
  m_hasKey = true;
  return true;
}

QByteArray TRC4::Apply(const QByteArray &data) const {
  // The stream shuffles a copy, so m_initialState stays ready for the next text.
  std::array<uint8_t, 256> s = m_initialState;
  QByteArray out(data.size(), Qt::Uninitialized);
  uint8_t i = 0;
  uint8_t j = 0;
  for (qsizetype n = 0; n < data.size(); ++n) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + s[i]);
    std::swap(s[i], s[j]);
    const uint8_t k = s[static_cast<uint8_t>(s[i] + s[j])];
    out[n] = static_cast<char>(static_cast<uint8_t>(data[n]) ^ k);
  }
  return out;
}

QByteArray TRC4::Encrypt(const QByteArray &input) const {
  if (!m_hasKey)
    return {};
  const QByteArray cipher = Apply(input);
  QByteArray hex(cipher.size() * 2, Qt::Uninitialized);
  for (qsizetype n = 0; n < cipher.size(); ++n) {
    const uint8_t b = static_cast<uint8_t>(cipher[n]);
    hex[2 * n] = kHexDigits[b >> 4];
    hex[2 * n + 1] = kHexDigits[b & 0x0F];
  }
  return hex;
}

QByteArray TRC4::Decrypt(const QByteArray &input) const {
  if (!m_hasKey)
    return {};
  // Only upper-case digits are hexadecimal here; any other character reads as 0.
  auto digit = [](char c) -> int {
    // strchr also finds the terminating zero, which would read as digit 16, so a zero character is
    // kept away from it.
    const char *p = c ? std::strchr(kHexDigits, c) : nullptr;
    return p ? static_cast<int>(p - kHexDigits) : 0;
  };
  // An odd last digit is dropped: five digits give two bytes.
  QByteArray bytes(input.size() / 2, Qt::Uninitialized);
  for (qsizetype n = 0; n < bytes.size(); ++n)
    bytes[n] = static_cast<char>(digit(input[2 * n]) * 16 + digit(input[2 * n + 1]));
  return Apply(bytes);
}
