#include "packages/PackageReading.h"

#include "core/FileHelper.h"
#include "core/KavoGlobal.h"
#include "core/Keys.h"
#include "core/OfficeText.h"
#include "packages/BookInfoReader.h"
#include "packages/MyEncDec.h"
#include "packages/PackagePassword.h"
#include "packages/TZipArchive.h"

#include <QDir>

#include <algorithm>
#include <utility>

QStringList ListPackageFiles(const QString &folder) {
  TFileInfoList files;
  ListFiles(folder, QStringLiteral(".zip"), files);
  QStringList names;
  for (const TFileInfo &f : files)
    if (IsPackageFileName(f.name))
      names << f.name;
  // QString compares by UTF-16 code unit, so the order does not depend on the locale, and "B.zip"
  // comes before "a.zip".
  std::sort(names.begin(), names.end());
  return names;
}

QString NoPackagesMessage() {
  return QStringLiteral("فولدر انتخاب شده حاوی فایل ارسال نیست!");
}

QString VerdictCodeReason(int code) {
  switch (code) {
  case 1: return QStringLiteral("نام فایل 10 یا 11 حرفی نیست");
  case 2: return QStringLiteral("فایل باز نشد");
  case 3: return QStringLiteral("فایل مشخصات دفتر در آن نیست");
  case 4: return QStringLiteral("فایل مشخصات دفتر خالی است");
  case 5: return QStringLiteral("دفتر متعلق به دفترخانه سطر اول فایل مشخصات نیست");
  case 6: return QStringLiteral("تصویر یکی از صفحات فایل مشخصات در آن نیست");
  case 8: return QStringLiteral("تعداد صفحات با تعداد اعلام شده دفتر یکی نیست");
  case 9: return QStringLiteral("داده یکی از فایلهای آن آسیب دیده است");
  case 10: return QStringLiteral("تصویر صفحه تا انتها خوانده نشد");
  case 11: return QStringLiteral("متن شناسایی صفحه متعلق به صفحه دیگری است");
  case 12: return QStringLiteral("اندازه تصویر صفحه با ردیف آن یکی نیست");
  case 13: return QStringLiteral("صفحه متن شناسایی خوانا ندارد");
  case 14: return QStringLiteral("تصویر یکی از ردیفهای فایل مشخصات در آن نیست");
  case 15: return QStringLiteral("تصویری دارد که ردیفی در فایل مشخصات ندارد");
  case kUnencryptedEntryCode: return QStringLiteral("فایلی بدون رمز در آن ذخیره شده است");
  case kForeignEntryCode:
    return QStringLiteral("فایلی دارد که در فایل ارسال این برنامه نوشته نمی شود");
  case kEditedOfficeCode: return QStringLiteral("اطلاعات ویرایش شده دفترخانه در آن معتبر نیست");
  case 41: return QStringLiteral("کد دفترخانه فایل مشخصات با دفترخانه انتخاب شده یکی نیست");
  default: break;
  }
  return {};
}

QString VerdictCodeText(int code) {
  const QString reason = VerdictCodeReason(code);
  return QStringLiteral(" Code: ") + QString::number(code) +
         (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')'));
}

QString InvalidPackageLine(const QString &stem, int code, const QString &detail) {
  QString line = QStringLiteral("فایل ") + stem + QStringLiteral(" معتبر نیست ");
  if (code > 0)
    line += VerdictCodeText(code);
  if (!detail.isEmpty())
    line += QStringLiteral(" - ") + detail;
  return line;
}

QString ForeignOfficeLine(const QString &stem) {
  return QStringLiteral("فایل ") + stem + QStringLiteral(" متعلق به دفترخانه انتخاب شده نیست! ") +
         VerdictCodeText(41);
}

// U+2066 opens a left-to-right isolate and U+2069 ends it; the path needs both around it.
QString VerifiedFolderLine(const QString &folder) {
  // The path keeps its own left-to-right order inside the right-to-left line.
  return QStringLiteral("بررسی فایلهای ارسال فولدر ") + QChar(0x2066) +
         QDir::toNativeSeparators(QDir::cleanPath(folder)) + QChar(0x2069);
}

QString PackageOpenProblemText(TZipArchive::OpenProblem problem) {
  switch (problem) {
  case TZipArchive::OpenProblem::NotZip: return QStringLiteral("فایل از نوع zip نیست");
  case TZipArchive::OpenProblem::Damaged:
    return QStringLiteral("فایل zip ناقص یا آسیب دیده است و فهرست محتوای آن خوانده نشد");
  case TZipArchive::OpenProblem::Unreadable: return QStringLiteral("فایل قابل خواندن نیست");
  case TZipArchive::OpenProblem::None: break;
  }
  return {};
}

QString WrongPackagePasswordText() {
  return QStringLiteral("رمز فایل با نام آن مطابقت ندارد و محتوای آن خوانده نشد");
}

QString DamagedEntryText(const QString &reason) {
  return QStringLiteral("داده فایل آسیب دیده است: ") + reason;
}

QString UnreadEntryText(const QString &entry, const QString &reason) {
  return QStringLiteral("فایل ") + entry + QStringLiteral(" خوانده نشد: ") + reason;
}

QString UnencryptedEntriesText(const QStringList &entries) {
  // value(0) gives an empty string for an empty list, where first() would need at least one entry.
  QString text = QStringLiteral("فایل ") + entries.value(0) +
                 QStringLiteral(" بدون رمز در فایل ارسال ذخیره شده است");
  // Three entries give the first name and a count of 2. arg() is applied to the literal alone, so
  // a "%1" inside an entry name stays as it is.
  if (entries.size() > 1)
    text += QStringLiteral(" (و %1 فایل دیگر)").arg(entries.size() - 1);
  return text;
}

QString PackageSuccessLine(const QString &stem) {
  return QStringLiteral("فایل ") + stem + QStringLiteral(" با موفقیت پردازش شد ");
}

bool ReadDocumentLines(const TZipArchive &zip, const QString &stem, QStringList &lines) {
  const int index = zip.FindFirst(stem + QStringLiteral("*.bookinfo"));
  // lines keeps its old content when there is no such entry, so a caller must look at the result
  // before using it. An entry that is found but empty still returns true.
  if (index < 0)
    return false;
  lines = SplitBookInfoLines(zip.ReadEntry(index, kMaxDocumentSize));
  return true;
}

TEditedOffice ReadEditedOffice(const TZipArchive &zip, const TKeys &keys) {
  TEditedOffice edited;
  const int index = zip.FindFirst(kEditInfoEntry);
  if (index < 0)
    return edited;
  return ParseEditedOffice(zip.ReadEntry(index, kMaxEditInfoSize), keys);
}

namespace {
// Why the three parts of an "edit_info.txt" are not what the editor writes; empty when
// they are.
QString EditedOfficeProblem(const QString &code, const QString &notaryName,
                            const QString &personName) {
  if (!IsOfficeCode(code) || code == QLatin1String("00000"))
    return QStringLiteral("کد دفترخانه «%1» در %2 کد پنج رقمی یک دفترخانه نیست")
        .arg(code.left(20), kEditInfoEntry);
  for (const auto &[text, field] :
       {std::pair{notaryName, OfficeNameField()}, std::pair{personName, PersonNameField()}}) {
    if (text.trimmed().isEmpty())
      return QStringLiteral("%1 در %2 خالی است").arg(field, kEditInfoEntry);
    if (const QString refusal = OfficeTextRefusal(text, field); !refusal.isEmpty())
      return kEditInfoEntry + QStringLiteral(": ") + refusal;
    if (const QString refusal = OfficeTextLengthRefusal(text, field); !refusal.isEmpty())
      return kEditInfoEntry + QStringLiteral(": ") + refusal;
  }
  return {};
}
} // namespace

TEditedOffice ParseEditedOffice(const QByteArray &bytes, const TKeys &keys) {
  TEditedOffice edited;
  const QStringList lines = SplitBookInfoLines(bytes);
  if (lines.isEmpty()) {
    edited.problem = QStringLiteral("%1 خالی است").arg(kEditInfoEntry);
    return edited;
  }
  const QStringList parts =
      UnscrambleText(lines.first(), keys.EditInfoKey, keys).split(QLatin1Char('$'));
  if (parts.size() != 3) {
    edited.problem = QStringLiteral("%1 به جای سه بخش جدا شده با «$»، %2 بخش دارد")
                         .arg(kEditInfoEntry)
                         .arg(parts.size());
    return edited;
  }
  edited.problem = EditedOfficeProblem(parts[0], parts[1], parts[2]);
  if (edited.problem.isEmpty())
    edited = {true, parts[0], parts[1], parts[2], {}};
  return edited;
}

QString EditInfoText(const QString &code, const QString &notaryName, const QString &personName,
                     const TKeys &keys) {
  // No part may contain "$": a fourth part would make ParseEditedOffice return the data as not
  // present.
  return ScrambleText(code + QLatin1Char('$') + notaryName + QLatin1Char('$') + personName,
                      keys.EditInfoKey, keys);
}
