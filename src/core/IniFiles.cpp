#include "core/IniFiles.h"

#include "core/FileHelper.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace {
bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  return (c | 0x20) - 'a' + 10;
}

bool IsSerializedObject(const QString &value) {
  return value.startsWith(QLatin1String("@Variant(")) ||
         value.startsWith(QLatin1String("@DateTime("));
}

// Unescapes one value as QSettings' ini reader does (quotes, backslash escapes,
// commas between the items of a list) and reports whether any item starts with
// a serialized object. Only the start of each item matters, so the decoded
// text is kept as Latin-1 code units; multi-byte characters never form '@'.
bool ValueHoldsObject(const QByteArray &raw) {
  static constexpr std::array<std::pair<char, char>, 11> kEscapes = {{{'a', '\a'},
                                                                      {'b', '\b'},
                                                                      {'f', '\f'},
                                                                      {'n', '\n'},
                                                                      {'r', '\r'},
                                                                      {'t', '\t'},
                                                                      {'v', '\v'},
                                                                      {'"', '"'},
                                                                      {'?', '?'},
                                                                      {'\'', '\''},
                                                                      {'\\', '\\'}}};
  QString item;
  // Only the start of an item is compared.
  auto add = [&item](QChar c) {
    if (item.size() < 16)
      item += c;
  };
  bool quoted = false;
  qsizetype i = 0;
  const qsizetype n = raw.size();
  auto skipSpaces = [&] {
    while (i < n && (raw.at(i) == ' ' || raw.at(i) == '\t'))
      ++i;
  };
  skipSpaces();
  while (i < n) {
    const char c = raw.at(i);
    if (c == '\\') {
      if (++i >= n)
        break;
      const char e = raw.at(i++);
      bool known = false;
      for (const auto &[code, value] : kEscapes) {
        if (e == code) {
          add(QChar(value));
          known = true;
          break;
        }
      }
      if (known)
        continue;
      if (e == 'x' && i < n && IsHexDigit(raw.at(i))) {
        char16_t v = 0;
        while (i < n && IsHexDigit(raw.at(i)))
          v = char16_t((v << 4) + HexValue(raw.at(i++)));
        add(QChar(v));
      } else if (e >= '0' && e <= '7') {
        char16_t v = char16_t(e - '0');
        while (i < n && raw.at(i) >= '0' && raw.at(i) <= '7')
          v = char16_t((v << 3) + (raw.at(i++) - '0'));
        add(QChar(v));
      }
    } else if (c == '"') {
      ++i;
      quoted = !quoted;
      if (!quoted)
        skipSpaces();
    } else if (c == ',' && !quoted) {
      if (IsSerializedObject(item))
        return true;
      item.clear();
      ++i;
      skipSpaces();
    } else {
      add(QChar(QLatin1Char(c)));
      ++i;
    }
  }
  return IsSerializedObject(item);
}
} // namespace

bool IniTextIsPlain(const QByteArray &text) {
  // A backslash at the end of a line continues the value on the next one.
  QByteArray joined = text;
  joined.replace("\\\r\n", "").replace("\\\n", "").replace("\\\r", "");
  joined.replace('\r', '\n');
  for (const QByteArray &line : joined.split('\n')) {
    // QSettings takes the value after the first '=' outside quotes; every
    // place a value could start is tried rather than following its quoting.
    if (ValueHoldsObject(line))
      return false;
    for (qsizetype eq = line.indexOf('='); eq >= 0; eq = line.indexOf('=', eq + 1)) {
      if (ValueHoldsObject(line.mid(eq + 1)))
        return false;
    }
  }
  return true;
}

bool IniFileIsPlain(const QString &path) {
  if (!QFileInfo::exists(path))
    return true;
  QFile file(path);
  if (!OpenRegularFile(file, nullptr))
    return false;
  // Read up to one byte past the limit: the size may change meanwhile.
  const QByteArray text = file.read(kMaxSettingsFileSize + 1);
  return text.size() <= kMaxSettingsFileSize && IniTextIsPlain(text);
}
