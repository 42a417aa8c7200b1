#include "packages/PageIdentity.h"

#include "core/Keys.h"
#include "core/RC4.h"

namespace {
bool IsUpperHex(const QByteArray &text) {
  if (text.isEmpty() || text.size() % 2 != 0)
    return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
      return false;
  return true;
}

bool IsPrintable(const QByteArray &text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7E)
      return false;
  return !text.isEmpty();
}

bool IsDigits(const QString &text) {
  for (const QChar c : text)
    if (!c.isDigit())
      return false;
  return !text.isEmpty();
}

// The parts of a text of either form: national ID 10, office code 5, book
// number 4, type 1, an optional "M", row 3, date 8.
QString Describe(const QString &text) {
  const bool duplicate = text.size() == 32 && text.at(20) == QLatin1Char('M');
  if (text.size() != 31 && !duplicate)
    return text;
  const QString row = text.mid(duplicate ? 21 : 20, 3);
  return QStringLiteral("کد ملی %1، دفترخانه %2، دفتر %3%4، ردیف %5")
      .arg(text.left(10), text.mid(10, 5), text.mid(15, 5),
           duplicate ? QStringLiteral("M") : QString(), row);
}
} // namespace

TIdentityJudgement JudgeIdentificationText(const QByteArray &xpSubject,
                                           const TPageIdentity &expected, const TKeys &keys) {
  TIdentityJudgement judgement;
  if (!IsUpperHex(xpSubject))
    return judgement;
  TRC4 rc4;
  rc4.SetKey(keys.HiddenTextKey);
  const QByteArray plain = rc4.Decrypt(xpSubject);
  if (!IsPrintable(plain))
    return judgement;
  const QString text = QString::fromLatin1(plain);
  const QString head = expected.nin + expected.code + expected.book_number + expected.book_type;
  const QString date = text.right(8);
  const bool batchForm = text == head + expected.page_number + date;
  const bool replacementForm =
      !expected.book_duplicated.isEmpty() &&
      text == head + expected.book_duplicated + expected.page_number + date;
  if ((batchForm || replacementForm) && IsDigits(date)) {
    judgement.match = TIdentityMatch::Own;
    judgement.day = date;
    return judgement;
  }
  judgement.match = TIdentityMatch::Elsewhere;
  judgement.named = Describe(text);
  return judgement;
}
