#include "catalogue/NotaryValidation.h"

#include "core/KavoGlobal.h"
#include "core/OfficeText.h"

#include <QRegularExpression>

#include <cmath>

int TNotaryEntry::bookCount() const {
  bool ok = false;
  const int n = bookCountText.trimmed().toInt(&ok);
  return ok ? n : 0;
}

TNotaryEntry TNotaryEntry::normalised() const {
  TNotaryEntry n = *this;
  n.code = LeadingZeros(code, 5);
  n.nin = nin.trimmed();
  n.person = person.trimmed();
  n.folder = folder.trimmed();
  n.bookCountText = QString::number(bookCount());
  return n;
}

QString InvalidNationalIdText() {
  return QStringLiteral("شماره ملی وارد شده نامعتبر است!");
}

QString ValidateNotaryEntry(const TNotaryEntry &entry, NotaryCheck check) {
  const QString code = entry.code.trimmed();
  if (code.isEmpty() || LeadingZeros(code, 5) == QLatin1String("00000"))
    return QStringLiteral("کد دفترخانه را وارد کنید!");
  if (const QString refusal = OfficeCodeRefusal(code); !refusal.isEmpty())
    return refusal;
  if (entry.notaryName.trimmed().isEmpty())
    return QStringLiteral("نام دفترخانه را وارد کنید!");
  if (const QString refusal = OfficeTextRefusal(entry.notaryName, OfficeNameField());
      !refusal.isEmpty())
    return refusal;
  if (const QString refusal = OfficeTextLengthRefusal(entry.notaryName, OfficeNameField());
      !refusal.isEmpty())
    return refusal;
  if (entry.nin.trimmed().isEmpty())
    return QStringLiteral("شماره ملی سردفتر را وارد کنید!");
  if (check == NotaryCheck::WithNationalId && CheckNationalID(entry.nin.trimmed()) < 0)
    return InvalidNationalIdText();
  if (entry.person.trimmed().length() < 4)
    return QStringLiteral("نام و نام خانوادگی  سردفتر را وارد کنید!");
  if (const QString refusal = OfficeTextRefusal(entry.person, PersonNameField());
      !refusal.isEmpty())
    return refusal;
  if (const QString refusal = OfficeTextLengthRefusal(entry.person, PersonNameField());
      !refusal.isEmpty())
    return refusal;
  if (entry.folder.trimmed().isEmpty())
    return QStringLiteral("مسیر ذخیره فایل های تصویر را وارد کنید!");
  if (entry.bookCount() == 0)
    return QStringLiteral("تعداد دفاتر موجود در دفتر خانه را وارد کنید!");
  return {};
}

QString NotaryEntryFormatProblem(const TNotaryEntry &entry) {
  auto digits = [](const QString &text, int max) {
    static const QRegularExpression re(QStringLiteral("^[0-9]*$"));
    const QString t = text.trimmed();
    return t.length() <= max && re.match(t).hasMatch();
  };
  if (!digits(entry.code, 5))
    return QStringLiteral("کد دفترخانه حداکثر پنج رقم است!");
  if (!digits(entry.nin, 10))
    return QStringLiteral("شماره ملی حداکثر ده رقم است!");
  if (!digits(entry.bookCountText, 4))
    return QStringLiteral("تعداد دفاتر حداکثر چهار رقم است!");
  return {};
}

int EstimatedStorageGB(int books) {
  return static_cast<int>(std::nearbyint(static_cast<double>(books) * 200.0 / 1024.0));
}

QString EstimatedStorageText(int books) {
  return QStringLiteral("حجم تقریبی مورد نیاز برای ذخیره تصاویر = ") +
         QString::number(EstimatedStorageGB(books)) + QStringLiteral(" گیگا بایت ");
}
