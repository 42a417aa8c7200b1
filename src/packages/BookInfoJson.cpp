/*
 * Builds the JSON text of one table row by hand, so that its exact form is set here. JsonRowObject
 * walks the columns, writing each name with JsonString and each value with JsonValue, which
 * chooses the form by the column's kind and not by the type held in the QVariant.
 */
#include "packages/BookInfoJson.h"

#include <cmath>

QByteArray JsonString(const QString &text) {
  static const char hexDigits[] = "0123456789ABCDEF";
  QByteArray out;
  out.reserve(text.size() + 2);
  out.append('"');
  for (const QChar ch : text) {
    const char16_t unit = ch.unicode();
    switch (unit) {
    case u'"': out.append("\\\""); break;
    case u'\\': out.append("\\\\"); break;
    case u'/': out.append("\\/"); break;
    case u'\b': out.append("\\b"); break;
    case u'\t': out.append("\\t"); break;
    case u'\n': out.append("\\n"); break;
    case u'\f': out.append("\\f"); break;
    case u'\r': out.append("\\r"); break;
    default:
      if (unit < 32 || unit > 127) {
        out.append("\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
          out.append(hexDigits[(unit >> shift) & 0xF]);
      } else {
        out.append(static_cast<char>(unit));
      }
    }
  }
  out.append('"');
  return out;
}

// Negative zero also equals 0 and comes out without its sign.
QByteArray JsonFloat(double value) {
  // An infinite value would make the whole line unreadable JSON.
  if (value == 0 || !std::isfinite(value))
    return QByteArrayLiteral("0");
  // The 'g' form switches to exponents exactly outside 1E-4 <= |value| < 1E15.
  QByteArray text = QByteArray::number(value, 'g', 15);
  // Qt pads the exponent and signs it, and the round trip through toInt removes both: "1.5e-05"
  // becomes 1.5E-5 and "1e+15" becomes 1E15.
  const qsizetype e = text.indexOf('e');
  if (e < 0)
    return text;
  const QByteArray mantissa = text.left(e);
  const int exponent = text.mid(e + 1).toInt();
  return mantissa + 'E' + QByteArray::number(exponent);
}

namespace {
// Null survives only for Text and AutoInc; the number kinds write 0 and Logical writes false, so a
// reader cannot tell those from real values.
QByteArray JsonValue(const QVariant &value, TColumnKind kind) {
  switch (kind) {
  case TColumnKind::Text:
    return value.isNull() ? QByteArrayLiteral("null") : JsonString(value.toString());
  case TColumnKind::AutoInc:
    return value.isNull() ? QByteArrayLiteral("null") : QByteArray::number(value.toLongLong());
  case TColumnKind::Integer:
  case TColumnKind::LargeInt: return QByteArray::number(value.isNull() ? 0 : value.toLongLong());
  case TColumnKind::Float: return JsonFloat(value.isNull() ? 0.0 : value.toDouble());
  case TColumnKind::Logical:
    return !value.isNull() && value.toBool() ? QByteArrayLiteral("true")
                                             : QByteArrayLiteral("false");
  }
  return QByteArrayLiteral("null");
}
} // namespace

QByteArray JsonRowObject(const TTableRows &table, qsizetype row) {
  const QVariantList &values = table.rows.at(row);
  QByteArray out("{");
  for (qsizetype column = 0; column < table.columns.size(); ++column) {
    if (column > 0)
      out.append(',');
    out.append(JsonString(table.columns.at(column)));
    out.append(':');
    // A row shorter than the column list gives an invalid QVariant, written as that kind's null
    // form; kinds must have an entry for every column.
    out.append(JsonValue(values.value(column), table.kinds.at(column)));
  }
  out.append('}');
  return out;
}
