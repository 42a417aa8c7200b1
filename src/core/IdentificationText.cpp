#include "core/IdentificationText.h"

#include "core/BookInfo.h"
#include "core/BookKey.h"
#include "core/KavoGlobal.h"
#include "core/SolarUtl.h"

namespace {
constexpr int kNinLength = 10;
constexpr int kBatchLength = 31; // 10 + 5 + 4 + 1 + 3 + 8

// Only the joined prefix matters to the text; an ID longer than ten digits
// stays whole in it.
void SetOfficePrefix(TIdentificationText &text, const QString &officePrefix) {
  // A twelve-digit ID leaves its last two digits at the front of code, yet nin and code joined
  // still equal the prefix.
  text.nin = officePrefix.left(kNinLength);
  text.code = officePrefix.mid(kNinLength);
}
} // namespace

QString TIdentificationText::OfficePrefix(const QString &nin, const QString &code) {
  return LeadingZeros(nin.trimmed(), kNinLength) + code;
}

QString TIdentificationText::CodeOfPrefix(const QString &officePrefix) {
  return officePrefix.mid(kNinLength);
}

TIdentificationText TIdentificationText::OfBatch(const QString &officePrefix,
                                                 const TBookInfo &record) {
  TIdentificationText text;
  SetOfficePrefix(text, officePrefix);
  text.bookNumber = record.book_number.text();
  text.bookType = record.book_type.text();
  text.row = record.page_number.text();
  text.date = record.import_date.text();
  return text;
}

TIdentificationText TIdentificationText::OfReplacement(const QString &officePrefix,
                                                       const TPageKey &page, const QDate &day) {
  TIdentificationText text;
  SetOfficePrefix(text, officePrefix);
  text.bookNumber = page.book.number;
  text.bookType = page.book.type;
  text.bookDuplicate = page.book.duplicate;
  text.row = page.row;
  text.date = SolarDateText(day, QString(), true);
  return text;
}

QString TIdentificationText::Text() const {
  return nin + code + bookNumber + bookType + bookDuplicate + row + date;
}

std::optional<TIdentificationText> TIdentificationText::Parse(const QString &text) {
  // Index 20 follows the ID, office code, number and type (10 + 5 + 4 + 1). Both the length of 32
  // and the M there are required.
  const bool marked = text.size() == kBatchLength + 1 && text.at(20) == QLatin1Char('M');
  if (text.size() != kBatchLength && !marked)
    return std::nullopt;
  // With the mark the row takes indexes 21 to 23 and the date 24 to 31; without it both begin one
  // earlier.
  const int rowAt = marked ? 21 : 20;
  return TIdentificationText{text.left(10),
                             text.mid(10, 5),
                             text.mid(15, 4),
                             text.mid(19, 1),
                             marked ? QStringLiteral("M") : QString(),
                             text.mid(rowAt, 3),
                             text.mid(rowAt + 3, 8)};
}
