#include "packages/PackageContents.h"

#include "core/BookKey.h"
#include "packages/PackageReading.h"
#include "packages/TZipArchive.h"

namespace {
// A name the builder could have written: a plain ASCII file name, no folder, no blank.
bool IsPlainEntryName(const QString &name) {
  if (name.isEmpty() || name.size() > kMaxEntryNameLength || name.startsWith(QLatin1Char('.')))
    return false;
  for (const QChar c : name)
    if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == QLatin1Char('/') ||
        c == QLatin1Char('\\') || c == QLatin1Char(':'))
      return false;
  return true;
}

bool IsPageImageName(const QString &name) {
  return name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
}

bool IsDocumentName(const QString &name) {
  return name.endsWith(QLatin1String(".bookinfo"), Qt::CaseInsensitive);
}

TEntryFault Foreign(const QString &entry, const QString &fault) {
  return {kForeignEntryCode, entry, fault};
}
} // namespace

std::optional<TEntryFault> FirstDirectoryFault(const TZipArchive &zip) {
  const QStringList names = zip.EntryNames();
  const QStringList plainNames = zip.UnencryptedEntries();
  const QSet<QString> plain(plainNames.begin(), plainNames.end());
  QSet<QString> seen;
  bool document = false;
  for (int i = 0; i < names.size(); ++i) {
    const QString &name = names[i];
    if (!IsPlainEntryName(name))
      return Foreign(name, QStringLiteral("نامی دارد که در فایل ارسال نوشته نمی شود"));
    const QString folded = name.toCaseFolded();
    if (seen.contains(folded))
      return Foreign(name, QStringLiteral("بیش از یک بار در فایل ارسال آمده است"));
    seen.insert(folded);
    if (plain.contains(name))
      return TEntryFault{kUnencryptedEntryCode, name,
                         QStringLiteral("بدون رمز در فایل ارسال ذخیره شده است")};
    if (!zip.HoldsPlainFile(i))
      return Foreign(name, QStringLiteral("پیوند یا پوشه است، نه فایل"));
    if (IsDocumentName(name)) {
      if (document)
        return Foreign(name, QStringLiteral("دومین فایل مشخصات دفتر در فایل ارسال است"));
      document = true;
    } else if (!IsPageImageName(name) && name.compare(kEditInfoEntry, Qt::CaseInsensitive) != 0) {
      return Foreign(name, QStringLiteral("نه تصویر صفحه است، نه فایل مشخصات دفتر و نه "
                                          "اطلاعات ویرایش شده دفترخانه"));
    }
  }
  return std::nullopt;
}

void TRowFiles::Add(const TBookKey &book, const QString &row, const QString &rowDuplicate) {
  m_files.insert(book.PageFileName(row, rowDuplicate).toCaseFolded());
}

std::optional<TEntryFault> FirstImageWithoutRow(const QStringList &names, const TRowFiles &rows) {
  for (const QString &name : names)
    if (IsPageImageName(name) && !rows.Names(name))
      return TEntryFault{15, name, QStringLiteral("ردیفی در سند مشخصات دفتر ندارد")};
  return std::nullopt;
}

QString ShownEntryName(const QString &entry) {
  constexpr int kShown = 80;
  QString shown;
  for (const QChar c : entry.left(kShown)) {
    if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
      shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    else
      shown += c;
  }
  if (entry.size() > kShown)
    shown += QStringLiteral("… (%1 نویسه)").arg(entry.size());
  return shown;
}

QString EntryFaultText(const TEntryFault &fault) {
  // The name keeps its own left-to-right order inside the right-to-left line.
  return QStringLiteral("فایل ") + QChar(0x2066) + ShownEntryName(fault.entry) + QChar(0x2069) +
         QLatin1Char(' ') + fault.fault;
}
