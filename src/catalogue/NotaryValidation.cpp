#include "catalogue/NotaryValidation.h"

#include "core/KavoGlobal.h"
#include "core/OfficeText.h"

#include <QDir>
#include <QRegularExpression>

#include <cmath>

int TNotaryEntry::bookCount() const {
  bool ok = false;
  // The whole text must be a number that fits an int: "12a" or an overflowing value reads as 0,
  // which the validation then refuses as a missing count.
  const int n = bookCountText.trimmed().toInt(&ok);
  return ok ? n : 0;
}

TNotaryEntry TNotaryEntry::normalised() const {
  TNotaryEntry n = *this;
  n.code = LeadingZeros(code, 5);
  n.nin = nin.trimmed();
  n.person = person.trimmed();
  n.folder = folder.trimmed();
  // A book is recorded under the office's folder; relative to whichever folder the
  // program was started in, it could never be found again.
  if (!n.folder.isEmpty() && QDir::isRelativePath(n.folder))
    n.folder = QDir::cleanPath(QDir::current().absoluteFilePath(n.folder));
  n.bookCountText = QString::number(bookCount());
  return n;
}

QString InvalidNationalIdText() {
  return QStringLiteral("شماره ملی وارد شده نامعتبر است!");
}

QString ValidateNotaryEntry(const TNotaryEntry &entry, NotaryCheck check, TNotaryField *field) {
  TNotaryField at = TNotaryField::None;
  const auto refuse = [&](TNotaryField which, const QString &text) {
    at = which;
    return text;
  };
  const QString found = [&]() -> QString {
    const QString code = entry.code.trimmed();
    if (code.isEmpty() || LeadingZeros(code, 5) == QLatin1String("00000"))
      return refuse(TNotaryField::Code, QStringLiteral("کد دفترخانه را وارد کنید!"));
    if (const QString refusal = OfficeCodeRefusal(code); !refusal.isEmpty())
      return refuse(TNotaryField::Code, refusal);
    if (entry.notaryName.trimmed().isEmpty())
      return refuse(TNotaryField::Name, QStringLiteral("نام دفترخانه را وارد کنید!"));
    if (const QString refusal = OfficeTextRefusal(entry.notaryName, OfficeNameField());
        !refusal.isEmpty())
      return refuse(TNotaryField::Name, refusal);
    if (const QString refusal = OfficeTextLengthRefusal(entry.notaryName, OfficeNameField());
        !refusal.isEmpty())
      return refuse(TNotaryField::Name, refusal);
    if (entry.nin.trimmed().isEmpty())
      return refuse(TNotaryField::NationalId, QStringLiteral("شماره ملی سردفتر را وارد کنید!"));
    if (check == NotaryCheck::WithNationalId && CheckNationalID(entry.nin.trimmed()) < 0)
      return refuse(TNotaryField::NationalId, InvalidNationalIdText());
    if (const QString refusal = PersonNameRefusal(entry.person); !refusal.isEmpty())
      return refuse(TNotaryField::Person, refusal);
    if (entry.folder.trimmed().isEmpty())
      return refuse(TNotaryField::Folder,
                    QStringLiteral("مسیر ذخیره فایل های تصویر را وارد کنید!"));
    if (QDir::isRelativePath(entry.folder.trimmed()))
      return refuse(TNotaryField::Folder,
                    QStringLiteral("مسیر ذخیره فایل های تصویر باید مسیر کامل یک فولدر باشد!\rفولدر "
                                   "را دوباره انتخاب کنید."));
    if (entry.bookCount() == 0)
      return refuse(TNotaryField::BookCount,
                    QStringLiteral("تعداد دفاتر موجود در دفتر خانه را وارد کنید!"));
    return {};
  }();
  if (field)
    *field = at;
  return found;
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
  // Computed in double so that the fraction survives until rounding: 100 books give 19.53 and so
  // 20, 64 give exactly 12.5 and so 12, and 2 give 0.
  return static_cast<int>(std::nearbyint(static_cast<double>(books) * 200.0 / 1024.0));
}

QString EstimatedStorageText(int books) {
  return QStringLiteral("حجم تقریبی مورد نیاز برای ذخیره تصاویر = ") +
         QString::number(EstimatedStorageGB(books)) + QStringLiteral(" گیگا بایت ");
}
