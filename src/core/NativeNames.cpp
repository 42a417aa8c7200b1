#include "core/NativeNames.h"

namespace {

constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

// The length of the UTF-8 character at bytes[i] and its code point; 0 when the
// byte begins none (a stray continuation, an overlong form, a surrogate, a
// value above U+10FFFF or a character cut short).
int CharacterAt(const QByteArray &bytes, qsizetype i, char32_t &code) {
  const auto at = [&](qsizetype k) { return static_cast<uint8_t>(bytes[k]); };
  const uint8_t lead = at(i);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  int length = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
    min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
    min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > bytes.size())
    return 0;
  for (int k = 1; k < length; ++k) {
    const uint8_t next = at(i + k);
    if ((next & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

// Each character of bytes, or each byte that begins none.
template <typename Character, typename Stray>
void Decode(const QByteArray &bytes, Character &&character, Stray &&stray) {
  for (qsizetype i = 0; i < bytes.size();) {
    char32_t code = 0;
    const int length = CharacterAt(bytes, i, code);
    if (length == 0) {
      stray(static_cast<uint8_t>(bytes[i]));
      ++i;
    } else {
      character(code);
      i += length;
    }
  }
}

void Append(QString &text, char32_t code) {
  if (code < 0x10000) {
    text += QChar(static_cast<char16_t>(code));
  } else {
    text += QChar(QChar::highSurrogate(code));
    text += QChar(QChar::lowSurrogate(code));
  }
}

QString EscapeText(uint8_t byte) {
  return QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString NativeNameText(const QByteArray &bytes) {
  QString text;
  text.reserve(bytes.size());
  Decode(
      bytes, [&](char32_t code) { Append(text, code); },
      [&](uint8_t byte) { text += QChar(static_cast<char16_t>(kFirstEscape + (byte - 0x80))); });
  return text;
}

QByteArray NativeNameBytes(const QString &name) {
  QByteArray bytes;
  bytes.reserve(name.size());
  qsizetype start = 0; // of the plain text not yet encoded
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    const bool paired = i > 0 && QChar::isHighSurrogate(name[i - 1].unicode());
    if (c < kFirstEscape || c > kLastEscape || paired)
      continue;
    bytes += name.mid(start, i - start).toUtf8();
    bytes += static_cast<char>(0x80 + (c - kFirstEscape));
    start = i + 1;
  }
  bytes += name.mid(start).toUtf8();
  return bytes;
}

QString ShownName(const QByteArray &bytes) {
  QString text;
  text.reserve(bytes.size());
  Decode(
      bytes, [&](char32_t code) { Append(text, code); },
      [&](uint8_t byte) { text += EscapeText(byte); });
  return text;
}

QString ShownName(const QString &name) {
  return ShownName(NativeNameBytes(name));
}
