#include "core/PdfText.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool IsDelimiter(char c) {
  return IsSpace(c) || std::strchr("[]<>()/{}%", c) != nullptr;
}

// The tokens of PDF text: "[", "]", "<<", ">>", hexadecimal strings with their
// brackets, literal strings with their parentheses, names, numbers and words.
QList<QByteArray> Tokens(QByteArrayView text) {
  QList<QByteArray> tokens;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const char c = text[i];
    if (IsSpace(c)) {
      ++i;
    } else if (c == '%') {
      while (i < n && text[i] != '\n' && text[i] != '\r')
        ++i;
    } else if (c == '[' || c == ']') {
      tokens << QByteArray(1, c);
      ++i;
    } else if ((c == '<' || c == '>') && i + 1 < n && text[i + 1] == c) {
      tokens << QByteArray(2, c);
      i += 2;
    } else if (c == '<') {
      qsizetype end = text.indexOf('>', i);
      end = end < 0 ? n : end + 1;
      tokens << text.sliced(i, end - i).toByteArray();
      i = end;
    } else if (c == '(') {
      qsizetype j = i + 1;
      for (int depth = 1; j < n && depth > 0; ++j) {
        if (text[j] == '\\')
          ++j;
        else if (text[j] == '(')
          ++depth;
        else if (text[j] == ')')
          --depth;
      }
      j = std::min(j, n);
      tokens << text.sliced(i, j - i).toByteArray();
      i = j;
    } else {
      qsizetype j = i + 1;
      while (j < n && !IsDelimiter(text[j]))
        ++j;
      tokens << text.sliced(i, j - i).toByteArray();
      i = j;
    }
  }
  return tokens;
}

// The index of the value that follows key, or -1.
qsizetype ValueOf(const QList<QByteArray> &tokens, QByteArrayView key) {
  for (qsizetype i = 0; i + 1 < tokens.size(); ++i)
    if (tokens[i] == key)
      return i + 1;
  return -1;
}

// The object number of an indirect reference "N 0 R" at tokens[i], or 0.
int ReferenceAt(const QList<QByteArray> &tokens, qsizetype i) {
  if (i < 0 || i + 2 >= tokens.size() || tokens[i + 2] != "R")
    return 0;
  return tokens[i].toInt();
}

// A hexadecimal string "<0627>" as its 16-bit units.
QList<ushort> HexUnits(const QByteArray &token) {
  QList<ushort> units;
  if (token.size() < 2 || token.front() != '<' || token.back() != '>')
    return units;
  const QByteArray hex = token.mid(1, token.size() - 2);
  for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) {
    bool ok = false;
    const ushort unit = hex.mid(i, 4).toUShort(&ok, 16);
    if (!ok)
      return {};
    units << unit;
  }
  return units;
}

QByteArray Inflate(const QByteArray &data, bool *ok) {
  *ok = false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK)
    return {};
  QByteArray out;
  char buffer[1 << 15];
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef *>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
  }
  inflateEnd(&z);
  *ok = rc == Z_STREAM_END;
  return out;
}

QByteArray Deflate(const QByteArray &data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                reinterpret_cast<const Bytef *>(data.constData()), static_cast<uLong>(data.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.truncate(static_cast<qsizetype>(size));
  return out;
}

QByteArray Number(double value) {
  QByteArray text = QByteArray::number(value, 'f', 3);
  while (text.endsWith('0'))
    text.chop(1);
  if (text.endsWith('.'))
    text.chop(1);
  return text == "-0" ? QByteArray("0") : text;
}

QByteArray Hex(int code) {
  return QByteArray::number(code, 16).toUpper().rightJustified(4, '0');
}

// The objects of a file as its cross-reference table places them.
class PdfObjects {
public:
  explicit PdfObjects(const QByteArray &pdf) : m_pdf(pdf) { m_ok = ReadTable(); }

  bool ok() const { return m_ok; }
  QList<int> Numbers() const { return m_offsets.keys(); }
  const QList<QByteArray> &Trailer() const { return m_trailer; }
  qint64 TableOffset() const { return m_tableOffset; }

  // The object's value; for a stream, its dictionary.
  QByteArray Value(int number) const {
    qint64 begin = 0, end = 0, data = 0;
    return Locate(number, &begin, &end, &data) ? m_pdf.mid(begin, end - begin) : QByteArray();
  }

  // The decoded data of a stream object.
  bool StreamData(int number, QByteArray *out) const {
    qint64 begin = 0, end = 0, data = 0;
    if (!Locate(number, &begin, &end, &data) || data < 0)
      return false;
    const QList<QByteArray> dict = Tokens(QByteArrayView(m_pdf).sliced(begin, end - begin));
    const qsizetype at = ValueOf(dict, "/Length");
    if (at < 0)
      return false;
    const int lengthObject = ReferenceAt(dict, at);
    bool ok = false;
    const qint64 length = lengthObject != 0 ? Value(lengthObject).trimmed().toLongLong(&ok)
                                            : dict[at].toLongLong(&ok);
    if (!ok || length < 0 || data + length > m_pdf.size())
      return false;
    const QByteArray raw = m_pdf.mid(data, length);
    const qsizetype filter = ValueOf(dict, "/Filter");
    if (filter < 0) {
      *out = raw;
      return true;
    }
    if (dict[filter] != "/FlateDecode" || ValueOf(dict, "/DecodeParms") >= 0)
      return false;
    *out = Inflate(raw, &ok);
    return ok;
  }

private:
  bool ReadTable() {
    const qsizetype start = m_pdf.lastIndexOf("startxref");
    if (start < 0)
      return false;
    const QList<QByteArray> tail = Tokens(QByteArrayView(m_pdf).sliced(start + 9));
    bool ok = false;
    m_tableOffset = tail.value(0).toLongLong(&ok);
    if (!ok || m_tableOffset < 0 || m_tableOffset >= start)
      return false;
    const qsizetype trailer = m_pdf.indexOf("trailer", m_tableOffset);
    if (trailer < 0 || trailer > start)
      return false;
    const QList<QByteArray> table =
        Tokens(QByteArrayView(m_pdf).sliced(m_tableOffset, trailer - m_tableOffset));
    if (table.value(0) != "xref")
      return false;
    for (qsizetype i = 1; i + 1 < table.size();) {
      const int first = table[i].toInt();
      const int count = table[i + 1].toInt();
      i += 2;
      if (count < 0 || i + 3 * qsizetype(count) > table.size())
        return false;
      for (int k = 0; k < count; ++k, i += 3)
        if (table[i + 2] == "n" && table[i + 1].toInt() == 0)
          m_offsets.insert(first + k, table[i].toLongLong());
    }
    m_trailer = Tokens(QByteArrayView(m_pdf).sliced(trailer + 7, start - trailer - 7));
    // A file with an update of its own is not one this reader knows in full.
    return ValueOf(m_trailer, "/Prev") < 0 && !m_offsets.isEmpty();
  }

  bool Locate(int number, qint64 *begin, qint64 *end, qint64 *data) const {
    const qint64 at = m_offsets.value(number, -1);
    if (at < 0 || at >= m_pdf.size())
      return false;
    static const QRegularExpression header(QStringLiteral("^\\s*(\\d+)\\s+0\\s+obj"));
    const auto match = header.match(QString::fromLatin1(m_pdf.mid(at, 32)));
    if (!match.hasMatch() || match.captured(1).toInt() != number)
      return false;
    *begin = at + match.capturedLength();
    const qint64 endobj = m_pdf.indexOf("endobj", *begin);
    const qint64 stream = m_pdf.indexOf("stream", *begin);
    if (stream >= 0 && (endobj < 0 || stream < endobj)) {
      *end = stream;
      *data = stream + 6;
      if (*data < m_pdf.size() && m_pdf[*data] == '\r')
        ++*data;
      if (*data < m_pdf.size() && m_pdf[*data] == '\n')
        ++*data;
      return true;
    }
    if (endobj < 0)
      return false;
    *end = endobj;
    *data = -1;
    return true;
  }

  const QByteArray &m_pdf;
  QMap<int, qint64> m_offsets;
  QList<QByteArray> m_trailer;
  qint64 m_tableOffset = -1;
  bool m_ok = false;
};

// The Latin ligatures too (U+FB00 to U+FB06): "ff" of a hash must copy as two letters.
bool IsPresentationForm(QChar c) {
  return (c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06) ||
         (c.unicode() >= 0xFB50 && c.unicode() <= 0xFDFF) ||
         (c.unicode() >= 0xFE70 && c.unicode() <= 0xFEFF);
}

bool IsRightToLeft(QChar c) {
  return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
}

// A font as the pages use it: what each glyph (by its CID) stands for and how
// far it moves the pen.
struct Font {
  int number = 0; // the Type0 font object
  int descendant = 0;
  int toUnicode = 0;
  QByteArray descendantValue;
  QMap<int, QString> text;
  QHash<int, double> widths; // in thousandths of the font size
  double defaultWidth = 1000;
  bool textChanged = false;
  // Further CIDs of glyphs the font already has, each with a text of its own;
  // possible only while CIDs are the font's glyph numbers (an identity map),
  // which the update then replaces by a map of its own.
  bool identityMap = false;
  int firstExtra = 0;
  QMap<int, int> extraGlyph; // extra CID -> the glyph it shows
  // A glyph that joins several letters keeps the first; the others ride on
  // invisible copies of no width beside it, so that every glyph stands for
  // one letter and no viewer has to guess in which order a glyph's letters
  // are meant.
  QHash<int, QList<int>> riders; // CID of the ligature -> its riders, in reading order
  // Right to left, "(" is drawn with the glyph of ")"; the glyph keeps its
  // character for left-to-right text, and a copy stands for the other.
  QHash<int, int> mirrors; // CID -> its copy that reads as the mirrored character
  QHash<int, int> blanks;  // CID -> its copy of no width, shown invisibly

  double Width(int cid) const { return widths.value(cid, defaultWidth); }

  // A new CID for glyph with the given advance and text; 0 when none can be made.
  int AddExtra(int glyph, double width, const QString &letters) {
    const int cid = firstExtra + int(extraGlyph.size());
    if (!identityMap || firstExtra == 0 || cid > 0xFFFF)
      return 0;
    extraGlyph.insert(cid, extraGlyph.value(glyph, glyph));
    widths.insert(cid, width);
    text.insert(cid, letters);
    textChanged = true;
    return cid;
  }

  int Mirrored(int cid) {
    if (const auto found = mirrors.constFind(cid); found != mirrors.cend())
      return *found;
    const QString letters = text.value(cid);
    if (letters.size() != 1 || !letters[0].hasMirrored())
      return cid;
    const int copy = AddExtra(cid, Width(cid), QString(letters[0].mirroredChar()));
    mirrors.insert(cid, copy != 0 ? copy : cid);
    return copy != 0 ? copy : cid;
  }

  int Blank(int cid) {
    if (const auto found = blanks.constFind(cid); found != blanks.cend())
      return *found;
    const int copy = AddExtra(cid, 0, text.value(cid));
    blanks.insert(cid, copy);
    return copy;
  }
};

// The /W array of a CIDFont: "c [w1 w2 ...]" and "cFirst cLast w" entries.
bool ReadWidths(const QList<QByteArray> &tokens, qsizetype at, Font &font) {
  if (at < 0 || tokens.value(at) != "[")
    return false;
  qsizetype i = at + 1;
  while (i < tokens.size() && tokens[i] != "]") {
    bool ok = false;
    const int first = tokens[i].toInt(&ok);
    if (!ok || i + 1 >= tokens.size())
      return false;
    if (tokens[i + 1] == "[") {
      i += 2;
      for (int cid = first; i < tokens.size() && tokens[i] != "]"; ++i, ++cid)
        font.widths.insert(cid, tokens[i].toDouble());
      ++i;
    } else {
      const int last = tokens[i + 1].toInt(&ok);
      if (!ok || i + 2 >= tokens.size() || last < first || last - first > 0xFFFF)
        return false;
      const double width = tokens[i + 2].toDouble();
      for (int cid = first; cid <= last; ++cid)
        font.widths.insert(cid, width);
      i += 3;
    }
  }
  return i < tokens.size();
}

// The bfchar and bfrange entries of a ToUnicode CMap.
QMap<int, QString> ReadCMap(const QByteArray &cmap) {
  QMap<int, QString> text;
  const QList<QByteArray> t = Tokens(cmap);
  auto unitsText = [](const QList<ushort> &units) {
    return QString(reinterpret_cast<const QChar *>(units.constData()), units.size());
  };
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t[i] == "beginbfchar") {
      for (++i; i + 1 < t.size() && t[i] != "endbfchar"; i += 2) {
        const QList<ushort> code = HexUnits(t[i]);
        if (code.size() == 1)
          text.insert(code[0], unitsText(HexUnits(t[i + 1])));
      }
    } else if (t[i] == "beginbfrange") {
      for (++i; i + 2 < t.size() && t[i] != "endbfrange";) {
        const QList<ushort> low = HexUnits(t[i]), high = HexUnits(t[i + 1]);
        if (low.size() != 1 || high.size() != 1 || high[0] < low[0])
          return {};
        if (t[i + 2] == "[") {
          i += 3;
          for (int code = low[0]; i < t.size() && t[i] != "]"; ++i, ++code)
            text.insert(code, unitsText(HexUnits(t[i])));
          ++i;
        } else {
          QList<ushort> units = HexUnits(t[i + 2]);
          for (int code = low[0]; code <= high[0] && !units.isEmpty(); ++code, ++units.back())
            text.insert(code, unitsText(units));
          i += 3;
        }
      }
    }
  }
  return text;
}

QByteArray WriteCMap(const QMap<int, QString> &text) {
  QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  QList<QByteArray> entries;
  for (auto it = text.cbegin(); it != text.cend(); ++it) {
    if (it.key() == 0 || it.value().isEmpty())
      continue;
    QByteArray units;
    for (const QChar c : it.value())
      units += Hex(c.unicode());
    entries << "<" + Hex(it.key()) + "> <" + units + ">\n";
  }
  // A CMap holds at most 100 entries in one block.
  for (qsizetype i = 0; i < entries.size(); i += 100) {
    const auto block = entries.mid(i, 100);
    out += QByteArray::number(block.size()) + " beginbfchar\n";
    for (const QByteArray &entry : block)
      out += entry;
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

// Gives every glyph of a joined letter the letter itself, and a ligature its
// letters through riders when the font's glyph map can take them.
void MapToLetters(Font &font) {
  font.identityMap = font.descendantValue.contains("/CIDToGIDMap /Identity");
  int next = 1;
  for (auto it = font.widths.cbegin(); it != font.widths.cend(); ++it)
    next = std::max(next, it.key() + 1);
  if (!font.text.isEmpty())
    next = std::max(next, font.text.lastKey() + 1);
  // Without the widths the number of glyphs is unknown, and so is a free CID.
  font.firstExtra = font.widths.isEmpty() ? 0 : next;
  const QList<int> cids = font.text.keys();
  for (const int cid : cids) {
    const QString original = font.text.value(cid);
    if (std::none_of(original.cbegin(), original.cend(), IsPresentationForm))
      continue;
    const QString letters = original.normalized(QString::NormalizationForm_KC);
    if (letters.isEmpty())
      continue;
    font.textChanged = true;
    font.text[cid] = letters;
    if (letters.size() == 1 || !IsRightToLeft(letters[0]))
      continue;
    QList<int> riders;
    for (qsizetype i = 1; i < letters.size(); ++i)
      riders << font.AddExtra(cid, 0, letters.mid(i, 1));
    if (riders.contains(0))
      continue; // the glyph keeps all its letters
    font.text[cid] = letters.left(1);
    font.riders.insert(cid, riders);
  }
}

// The descendant font with the widths of the extra CIDs and a glyph map that
// sends each to the glyph it copies.
QByteArray DescendantWithExtras(const Font &font, int mapObject) {
  QByteArray value = font.descendantValue;
  const qsizetype w = value.indexOf("/W");
  const qsizetype open = w < 0 ? -1 : value.indexOf('[', w);
  qsizetype close = -1;
  for (qsizetype i = open, depth = 0; i >= 0 && i < value.size(); ++i) {
    depth += value[i] == '[' ? 1 : value[i] == ']' ? -1 : 0;
    if (depth == 0) {
      close = i;
      break;
    }
  }
  QByteArray extras = QByteArray::number(font.firstExtra) + " [";
  for (auto it = font.extraGlyph.cbegin(); it != font.extraGlyph.cend(); ++it)
    extras += Number(font.Width(it.key())) + " ";
  extras += "]\n";
  if (close < 0)
    value += "\n/W [" + extras + "]\n";
  else
    value.insert(close, extras);
  value.replace("/CIDToGIDMap /Identity", "/CIDToGIDMap " + QByteArray::number(mapObject) + " 0 R");
  return value;
}

QByteArray GlyphMap(const Font &font) {
  const int last = font.firstExtra + int(font.extraGlyph.size()) - 1;
  QByteArray map;
  map.reserve(2 * (last + 1));
  for (int cid = 0; cid <= last; ++cid) {
    const int glyph = font.extraGlyph.value(cid, cid);
    map += char(glyph >> 8);
    map += char(glyph & 0xFF);
  }
  return map;
}

struct Glyph {
  double x = 0, y = 0; // in text space, from the line start the run began at
  int cid = 0;
};

// The height most glyphs of a run stand on; the others are marks set above
// or below a letter.
double Baseline(const QList<Glyph> &run) {
  QHash<qint64, int> count;
  double best = run.front().y;
  int most = 0;
  for (const Glyph &g : run) {
    const int n = ++count[qRound64(g.y * 1000)];
    if (n > most) {
      most = n;
      best = g.y;
    }
  }
  return best;
}

// One run of glyphs as Qt writes it ("dx dy Td <cid> Tj" each), placed from
// left to right in one string along its baseline.
QByteArray RewriteRun(const QList<Glyph> &run, Font &font, double size, bool rightToLeft) {
  QList<Glyph> visual = run;
  if (rightToLeft) {
    std::reverse(visual.begin(), visual.end());
    for (Glyph &g : visual)
      g.cid = font.Mirrored(g.cid);
  }
  const double baseline = Baseline(run);
  auto onBaseline = [baseline](const Glyph &g) { return std::abs(g.y - baseline) <= 1e-6; };

  // Viewers read a string along its baseline: a mark off it is drawn apart,
  // where Qt placed it and hidden from text extraction, and an invisible copy
  // of no width stands in the string for it, in the order a viewer reads marks.
  QList<Glyph> marks;
  QByteArray out;
  double lineX = 0, lineY = 0;
  bool open = false;
  QList<int> hidden; // invisible CIDs waiting to be shown at the pen
  auto moveTo = [&](const Glyph &g) {
    out += open ? "] TJ\n" : "";
    out += Number(g.x - lineX) + " " + Number(g.y - lineY) + " Td [";
    lineX = g.x;
    lineY = g.y;
    open = true;
  };
  auto showHidden = [&] {
    if (hidden.isEmpty())
      return;
    out += "] TJ\n3 Tr [";
    for (const int cid : std::as_const(hidden))
      out += "<" + Hex(cid) + ">";
    out += "] TJ 0 Tr\n[";
    hidden.clear();
  };
  const Glyph *previous = nullptr;
  for (const Glyph &g : std::as_const(visual)) {
    if (!onBaseline(g)) {
      if (const int copy = font.Blank(g.cid); copy != 0) {
        marks << g;
        hidden << copy;
        continue;
      }
    }
    if (previous == nullptr || std::abs(previous->y - g.y) > 1e-6) {
      moveTo(g);
    } else {
      // TJ moves the pen by the glyph's width less the number given.
      const double adjust =
          (previous->x + font.Width(previous->cid) * size / 1000 - g.x) * 1000 / size;
      if (std::abs(adjust) >= 0.0005)
        out += " " + Number(adjust) + " ";
    }
    const auto riders = font.riders.constFind(g.cid);
    if (riders != font.riders.cend() && rightToLeft)
      for (auto it = riders->crbegin(); it != riders->crend(); ++it)
        hidden << *it;
    showHidden();
    out += "<" + Hex(g.cid) + ">";
    if (riders != font.riders.cend() && !rightToLeft)
      hidden << *riders;
    previous = &g;
  }
  if (previous == nullptr)
    moveTo(visual.front());
  showHidden();
  out += "] TJ\n";
  if (!marks.isEmpty()) {
    out += "/Span << /ActualText <> >> BDC\n";
    open = false;
    for (const Glyph &mark : std::as_const(marks)) {
      moveTo(mark);
      out += "<" + Hex(mark.cid) + ">";
    }
    out += "] TJ\nEMC\n";
  }
  // Leave the line start where Qt's own moves left it.
  const Glyph &end = run.back();
  if (std::abs(end.x - lineX) > 1e-6 || std::abs(end.y - lineY) > 1e-6)
    out += Number(end.x - lineX) + " " + Number(end.y - lineY) + " Td\n";
  return out;
}

// "dx dy Td <cid> Tj" as Qt writes one glyph.
bool ReadGlyphLine(const QByteArray &line, double *dx, double *dy, int *cid) {
  const QList<QByteArray> parts = line.simplified().split(' ');
  if (parts.size() != 5 || parts[2] != "Td" || parts[4] != "Tj")
    return false;
  const QList<ushort> code = HexUnits(parts[3]);
  bool okX = false, okY = false;
  *dx = parts[0].toDouble(&okX);
  *dy = parts[1].toDouble(&okY);
  if (!okX || !okY || code.size() != 1 || parts[3].size() != 6)
    return false;
  *cid = code[0];
  return true;
}

// A run of glyphs as read from a page.
struct Run {
  qsizetype firstLine = 0, lastLine = 0; // in the content's lines
  Font *font = nullptr;
  double size = 0;
  QList<Glyph> glyphs;
  // The coordinate system the run is placed in (the page's transformations in
  // force), when its glyphs are placed from the origin of a fresh text
  // matrix; empty when unknown.
  QByteArray place;

  double Left() const {
    return std::min_element(glyphs.cbegin(), glyphs.cend(),
                            [](const Glyph &a, const Glyph &b) { return a.x < b.x; })
        ->x;
  }
};

// Which way a run reads. Qt writes a right-to-left run in reading order, from
// right to left. A run of one glyph reads the way its letter does; a bracket
// or quotation mark alone (drawn in a face of its own) takes the way of the
// line around it: Qt draws the runs of a right-to-left line from right to
// left, so a neighbour on the same baseline tells.
bool ReadsRightToLeft(const QList<Run> &runs, qsizetype index) {
  const Run &run = runs[index];
  const QList<Glyph> &glyphs = run.glyphs;
  if (glyphs.size() > 1)
    return glyphs.back().x < glyphs.front().x;
  const QString text = run.font->text.value(glyphs.front().cid);
  if (text.isEmpty())
    return false;
  if (!text[0].hasMirrored())
    return IsRightToLeft(text[0]);
  if (run.place.isEmpty())
    return false;
  auto beside = [&](qsizetype other) {
    return other >= 0 && other < runs.size() && runs[other].place == run.place &&
           std::abs(runs[other].glyphs.front().y - glyphs.front().y) <= 1e-6;
  };
  const double x = glyphs.front().x;
  if (beside(index - 1))
    return runs[index - 1].Left() > x;
  return beside(index + 1) && runs[index + 1].Left() < x;
}

QByteArray RewriteContent(const QByteArray &content, const QHash<QByteArray, Font *> &fonts,
                          bool *changed) {
  static const QRegularExpression selectFont(QStringLiteral("/(\\S+)\\s+(-?[0-9.]+)\\s+Tf\\b"));
  const QList<QByteArray> lines = content.split('\n');
  QList<Run> runs;
  Font *font = nullptr;
  double size = 0;
  QList<QList<QByteArray>> transforms(1); // the "cm" operations of each saved state
  bool freshTextMatrix = false;
  double x = 0, y = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray &line = lines[i];
    double dx = 0, dy = 0;
    int cid = 0;
    if (ReadGlyphLine(line, &dx, &dy, &cid)) {
      if (runs.isEmpty() || runs.back().lastLine != i - 1) {
        Run run;
        run.firstLine = i;
        run.font = font;
        run.size = size;
        if (freshTextMatrix)
          for (const QList<QByteArray> &state : std::as_const(transforms))
            run.place += state.join(' ') + '|';
        runs << run;
        x = y = 0;
      }
      x += dx;
      y += dy;
      runs.back().glyphs.append({x, y, cid});
      runs.back().lastLine = i;
      continue;
    }
    const auto match = selectFont.match(QString::fromLatin1(line));
    if (match.hasMatch()) {
      font = fonts.value(match.captured(1).toLatin1(), nullptr);
      size = match.captured(2).toDouble();
    }
    const QList<QByteArray> tokens = Tokens(line);
    for (qsizetype t = 0; t < tokens.size(); ++t) {
      if (tokens[t] == "q") {
        transforms.append(QList<QByteArray>());
      } else if (tokens[t] == "Q" && transforms.size() > 1) {
        transforms.removeLast();
      } else if (tokens[t] == "cm" && t >= 6) {
        transforms.last() << tokens.mid(t - 6, 7).join(' ');
      }
    }
    freshTextMatrix = !tokens.isEmpty() && tokens.back() == "Tm";
  }

  QByteArray out;
  out.reserve(content.size());
  qsizetype next = 0; // the first line not yet written
  for (qsizetype r = 0; r < runs.size(); ++r) {
    Run &run = runs[r];
    if (run.font == nullptr || run.size <= 0)
      continue;
    for (; next < run.firstLine; ++next)
      out += lines[next] + '\n';
    out += RewriteRun(run.glyphs, *run.font, run.size, ReadsRightToLeft(runs, r));
    next = run.lastLine + 1;
    *changed = true;
  }
  for (; next < lines.size(); ++next) {
    out += lines[next];
    if (next + 1 < lines.size())
      out += '\n';
  }
  return out;
}

QByteArray StreamObject(const QByteArray &data) {
  const QByteArray packed = Deflate(data);
  if (packed.isEmpty() && !data.isEmpty())
    return {};
  return "<<\n/Length " + QByteArray::number(packed.size()) +
         "\n/Filter /FlateDecode\n>>\nstream\n" + packed + "\nendstream";
}

} // namespace

QByteArray WithReadableText(const QByteArray &pdf) {
  const PdfObjects objects(pdf);
  if (!objects.ok())
    return pdf;
  const QList<QByteArray> &trailer = objects.Trailer();
  const int root = ReferenceAt(trailer, ValueOf(trailer, "/Root"));
  const int info = ReferenceAt(trailer, ValueOf(trailer, "/Info"));
  int size = trailer.value(ValueOf(trailer, "/Size")).toInt();
  if (root == 0 || size <= 0)
    return pdf;

  QMap<int, Font> fonts;
  QList<int> pages;
  for (const int number : objects.Numbers()) {
    const QByteArray value = objects.Value(number);
    if (!value.contains("/Type"))
      continue;
    const QList<QByteArray> t = Tokens(value);
    const QByteArray type = t.value(ValueOf(t, "/Type"));
    if (type == "/Page") {
      pages << number;
    } else if (type == "/Font" && t.value(ValueOf(t, "/Subtype")) == "/Type0") {
      Font font;
      font.number = number;
      font.toUnicode = ReferenceAt(t, ValueOf(t, "/ToUnicode"));
      const qsizetype descendants = ValueOf(t, "/DescendantFonts");
      if (descendants >= 0 && t.value(descendants) == "[")
        font.descendant = ReferenceAt(t, descendants + 1);
      QByteArray cmap;
      if (font.toUnicode == 0 || font.descendant == 0 || !objects.StreamData(font.toUnicode, &cmap))
        continue;
      font.text = ReadCMap(cmap);
      font.descendantValue = objects.Value(font.descendant);
      const QList<QByteArray> d = Tokens(font.descendantValue);
      if (!ReadWidths(d, ValueOf(d, "/W"), font))
        font.widths.clear();
      if (const qsizetype dw = ValueOf(d, "/DW"); dw >= 0)
        font.defaultWidth = d[dw].toDouble();
      MapToLetters(font);
      fonts.insert(number, font);
    }
  }

  QMap<int, QByteArray> updated;
  for (const int page : pages) {
    const QList<QByteArray> t = Tokens(objects.Value(page));
    const int contents = ReferenceAt(t, ValueOf(t, "/Contents"));
    const qsizetype resourcesAt = ValueOf(t, "/Resources");
    const int resourcesObject = ReferenceAt(t, resourcesAt);
    const QList<QByteArray> resources =
        resourcesObject != 0 ? Tokens(objects.Value(resourcesObject)) : t;
    QHash<QByteArray, Font *> pageFonts;
    qsizetype i = ValueOf(resources, "/Font");
    if (i >= 0 && resources[i] == "<<") {
      for (++i; i + 3 < resources.size() && resources[i] != ">>"; i += 4) {
        auto font = fonts.find(ReferenceAt(resources, i + 1));
        if (resources[i].startsWith('/') && font != fonts.end())
          pageFonts.insert(resources[i].mid(1), &font.value());
      }
    }
    QByteArray content;
    if (contents == 0 || pageFonts.isEmpty() || !objects.StreamData(contents, &content))
      continue;
    bool changed = false;
    const QByteArray rewritten = RewriteContent(content, pageFonts, &changed);
    if (changed)
      updated.insert(contents, StreamObject(rewritten));
  }
  for (const Font &font : fonts) {
    if (font.textChanged)
      updated.insert(font.toUnicode, StreamObject(WriteCMap(font.text)));
    if (!font.extraGlyph.isEmpty()) {
      const int map = size++;
      updated.insert(map, StreamObject(GlyphMap(font)));
      updated.insert(font.descendant, DescendantWithExtras(font, map));
    }
  }
  if (updated.isEmpty())
    return pdf;
  for (const QByteArray &object : updated)
    if (object.isEmpty())
      return pdf;

  QByteArray out = pdf;
  if (!out.endsWith('\n'))
    out += '\n';
  QMap<int, qsizetype> offsets;
  for (auto it = updated.cbegin(); it != updated.cend(); ++it) {
    offsets.insert(it.key(), out.size());
    out += QByteArray::number(it.key()) + " 0 obj\n" + it.value() + "\nendobj\n";
  }
  const qsizetype table = out.size();
  out += "xref\n";
  for (auto it = offsets.cbegin(); it != offsets.cend(); ++it)
    out += QByteArray::number(it.key()) + " 1\n" +
           QByteArray::number(it.value()).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<<\n/Size " + QByteArray::number(size) + "\n/Root " + QByteArray::number(root) +
         " 0 R\n";
  if (info != 0)
    out += "/Info " + QByteArray::number(info) + " 0 R\n";
  out += "/Prev " + QByteArray::number(objects.TableOffset()) + "\n>>\nstartxref\n" +
         QByteArray::number(table) + "\n%%EOF\n";
  return out;
}
