#include "packages/BookInfoReader.h"

#include "core/Keys.h"
#include "core/QuillonError.h"
#include "core/RC4.h"
#include "packages/MyEncDec.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {
enum class TSection { None, Book, Page, Missed };

// Missed is the last state: a fourth mark or later leaves the section as it is.
TSection Next(TSection section) {
  switch (section) {
  case TSection::None: return TSection::Book;
  case TSection::Book: return TSection::Page;
  case TSection::Page:
  case TSection::Missed: break;
  }
  return TSection::Missed;
}

TBookInfoOffice ReadOfficeLine(const QString &line, const TKeys &keys) {
  TBookInfoOffice office;
  office.fields = UnscrambleText(line, keys.OfficeLineKey, keys).split(QLatin1Char(','));
  if (office.fields.size() < 3)
    throw QuillonError(QStringLiteral("سطر مشخصات دفترخانه کمتر از سه بخش دارد"));
  office.code = office.fields.at(0);
  office.nin = office.fields.at(1);
  office.person_name = office.fields.at(2);
  office.book_count = office.fields.value(3);
  office.notary_name = office.fields.value(4);
  return office;
}

QJsonObject DecryptObject(const TRC4 &rc4, const QString &line) {
  QJsonParseError error;
  const QJsonDocument json = QJsonDocument::fromJson(rc4.Decrypt(line.toLatin1()), &error);
  if (error.error != QJsonParseError::NoError || !json.isObject())
    throw QuillonError(
        QStringLiteral("سطری از فایل مشخصات دفتر قابل خواندن نیست (not a JSON object)"));
  return json.object();
}

// JSON numbers arrive as doubles. Whole ones below 2^53 are printed as integers, because 15 digits
// would turn 1234567890123456 into 1.23456789012346e+15; others, such as 0.5, take the 'g' form.
QString NumberText(double value) {
  if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0)
    return QString::number(static_cast<qint64>(value));
  return QString::number(value, 'g', 15);
}

QString Member(const QJsonObject &object, const char *name) {
  const auto it = object.constFind(QLatin1String(name));
  if (it == object.constEnd())
    throw QuillonError(
        QStringLiteral("مقدار %1 در فایل مشخصات دفتر نیست").arg(QLatin1String(name)));
  const QJsonValue value = it.value();
  switch (value.type()) {
  case QJsonValue::String: return value.toString();
  case QJsonValue::Double: return NumberText(value.toDouble());
  case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  case QJsonValue::Null: return {};
  default:
    throw QuillonError(
        QStringLiteral("مقدار %1 در فایل مشخصات دفتر معتبر نیست").arg(QLatin1String(name)));
  }
}

// Only absence is forgiven: a member that is there must still hold a plain value.
QString OptionalMember(const QJsonObject &object, const char *name) {
  return object.contains(QLatin1String(name)) ? Member(object, name) : QString();
}

// The values fill the structure by position, so their order must follow its field declarations.
TBookInfoBook ReadBook(const QJsonObject &object) {
  return {Member(object, "notary_code"), Member(object, "book_number"), Member(object, "book_type"),
          Member(object, "book_duplicated"), Member(object, "page_count")};
}

TBookInfoPage ReadPage(const QJsonObject &object) {
  TBookInfoPage page;
  page.page_number = Member(object, "page_number");
  page.row_duplicated = Member(object, "row_duplicated");
  page.quality_status = Member(object, "quality_status");
  page.Width = OptionalMember(object, "Width");
  page.Height = OptionalMember(object, "Height");
  page.is_cropped = OptionalMember(object, "is_cropped");
  page.import_date = OptionalMember(object, "import_date");
  return page;
}

// A callback that is not set counts as "go on", so a visitor need only supply those it wants.
template <typename Fn, typename... Args> bool Call(const Fn &callback, const Args &...args) {
  return !callback || callback(args...);
}
} // namespace

QStringList SplitBookInfoLines(const QByteArray &bytes) {
  QStringList lines;
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < bytes.size()) {
    const char c = bytes.at(i);
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.append(QString::fromLatin1(bytes.mid(start, i - start)));
    // CR LF is one ending, a lone CR or LF is one too. In "A\r\n\r\nB" the first ending moves
    // start to 3 and the second gives an empty line, so the result is A, an empty line and B.
    i += (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n') ? 2 : 1;
    start = i;
  }
  // Keeps a last line without an ending; a document that ends in CR LF gains no extra empty line.
  if (start < bytes.size())
    lines.append(QString::fromLatin1(bytes.mid(start)));
  return lines;
}

bool WalkBookInfoDocument(const QStringList &lines, const TBookInfoVisitor &visitor,
                          const TKeys &keys) {
  if (lines.isEmpty())
    throw QuillonError(QStringLiteral("فایل مشخصات دفتر خالی است"));
  if (!Call(visitor.office, ReadOfficeLine(lines.first(), keys)))
    return false;
  TRC4 rc4;
  rc4.SetKey(keys.BookInfoKey);
  TSection section = TSection::None;
  for (const QString &line : lines) {
    if (line.trimmed() == QLatin1String("&&&")) {
      section = Next(section);
      continue;
    }
    bool goOn = true;
    switch (section) {
    case TSection::None: break;
    case TSection::Book: goOn = Call(visitor.book, ReadBook(DecryptObject(rc4, line))); break;
    case TSection::Page: goOn = Call(visitor.page, ReadPage(DecryptObject(rc4, line))); break;
    case TSection::Missed: goOn = Call(visitor.missed); break;
    }
    if (!goOn)
      return false;
  }
  return true;
}

TBookInfoDocument ReadBookInfoDocument(const QByteArray &bytes, const TKeys &keys) {
  TBookInfoDocument document;
  TBookInfoVisitor visitor;
  // The callbacks hold references to the local document, which is fine as they run only during the
  // walk below. They all return true, so its result needs no check.
  visitor.office = [&](const TBookInfoOffice &office) {
    document.office = office;
    return true;
  };
  visitor.book = [&](const TBookInfoBook &book) {
    document.books.append(book);
    return true;
  };
  visitor.page = [&](const TBookInfoPage &page) {
    document.pages.append(page);
    return true;
  };
  visitor.missed = [&] {
    ++document.missedCount;
    return true;
  };
  WalkBookInfoDocument(SplitBookInfoLines(bytes), visitor, keys);
  return document;
}

TBookInfoDocument ReadBookInfoFile(const QString &fileName, const TKeys &keys) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw QuillonError(file.errorString());
  return ReadBookInfoDocument(file.readAll(), keys);
}
