/*
 * Decides whether the encrypted identification text of a page belongs to the expected office, book
 * and row. The text passes two gates, hexadecimal form before decryption and printable ASCII after
 * it, and is then compared as a whole with the texts built from expected. A failed gate leaves the
 * default verdict, Unreadable.
 */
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
  // Bytes above 0x7E are refused whether char is signed or not: 0x80 is either -128, below 0x20,
  // or 128, above 0x7E.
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

// What a text of either form names; any other text as it is.
QString Describe(const QString &text) {
  const std::optional<TIdentificationText> parts = TIdentificationText::Parse(text);
  if (!parts)
    return text;
  return QStringLiteral("کد ملی %1، دفترخانه %2، دفتر %3%4، ردیف %5")
      .arg(parts->nin, parts->code, parts->bookNumber + parts->bookType, parts->bookDuplicate,
           parts->row);
}
} // namespace

TIdentityJudgement JudgeIdentificationText(const QByteArray &xpSubject,
                                           const TIdentificationText &expected, const TKeys &keys) {
  TIdentityJudgement judgement;
  if (!IsUpperHex(xpSubject))
    return judgement;
  TRC4 rc4;
  rc4.SetKey(keys.HiddenTextKey);
  const QByteArray plain = rc4.Decrypt(xpSubject);
  if (!IsPrintable(plain))
    return judgement;
  const QString text = QString::fromLatin1(plain);
  const QString date = text.right(8);
  // The batch leaves the book's duplicate mark out, a replacement writes it.
  TIdentificationText own = expected;
  // Taking the date from the text itself makes the comparison blind to its value.
  own.date = date;
  own.bookDuplicate.clear();
  const bool batchForm = text == own.Text();
  own.bookDuplicate = expected.bookDuplicate;
  const bool replacementForm = !own.bookDuplicate.isEmpty() && text == own.Text();
  if ((batchForm || replacementForm) && IsDigits(date)) {
    judgement.match = TIdentityMatch::Own;
    judgement.day = date;
    return judgement;
  }
  // A text that matches but whose last eight characters are not all digits also ends here, with
  // day left empty.
  judgement.match = TIdentityMatch::Elsewhere;
  judgement.named = Describe(text);
  return judgement;
}
