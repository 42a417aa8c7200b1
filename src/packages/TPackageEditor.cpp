#include "packages/TPackageEditor.h"

#include "core/Keys.h"
#include "core/QuillonError.h"
#include "core/RC4.h"
#include "packages/BookInfoReader.h"
#include "packages/EntryIndex.h"
#include "packages/PackagePassword.h"
#include "packages/PackageReading.h"
#include "packages/TZipArchive.h"

#include <QFile>
#include <QFileInfo>

TPackageEditor::TPackageEditor(const QString &folder) : m_folder(folder) {}

QStringList TPackageEditor::ListPackages() const {
  return ListPackageFiles(m_folder);
}

QString TPackageEditor::ScanQuestion(int fileCount) const {
  return QStringLiteral("در مسیر انتخاب شده تعداد ") + QString::number(fileCount) +
         QStringLiteral(" فایل وجود دارد. آیا می خواهید این فایل ها بررسی شوند؟ ");
}

QString TPackageEditor::Scan(const QStringList &files, const TRunFeedback &feedback) {
  m_canSave = false;
  m_rows.clear();
  for (const QString &file : files) {
    try {
      ScanPackage(file, feedback);
    } catch (const std::exception &e) {
      const auto *own = dynamic_cast<const QuillonError *>(&e);
      return QStringLiteral("در بررسی فایل ها خطای زیر به وجود آمده و امکان ادامه وجود ندارد:\n") +
             (own ? own->message() : QString::fromLocal8Bit(e.what())) + QStringLiteral("\n") +
             QStringLiteral("File Name: ") + StemOfFileName(file);
    }
  }
  for (int i = 0; i + 1 < m_rows.size(); ++i)
    if (m_rows[i].nin != m_rows[i + 1].nin)
      return QStringLiteral(
          " شماره ملی سردفتر مندرج در فایل ها یکسان نیست و امکان ادامه کار وجود ندارد!");
  m_canSave = true;
  return {};
}

void TPackageEditor::ScanPackage(const QString &fileName, const TRunFeedback &feedback) {
  const QString stem = StemOfFileName(fileName);
  if (stem.size() != 10 && stem.size() != 11) {
    feedback.Log(InvalidPackageLine(stem, 1));
    return;
  }
  TRC4 rc4;
  rc4.SetKey(Keys().PackageKey);
  TZipArchive zip;
  if (!zip.Open(m_folder + QLatin1Char('/') + stem + QStringLiteral(".zip"),
                TZipArchive::Mode::Read, PackagePasswordOfStem(rc4, stem))) {
    feedback.Log(InvalidPackageLine(stem, 2));
    return;
  }
  QStringList lines;
  if (!ReadDocumentLines(zip, stem, lines)) {
    feedback.Log(InvalidPackageLine(stem, 3));
    return;
  }
  if (lines.isEmpty()) {
    feedback.Log(InvalidPackageLine(stem, 4));
    return;
  }
  const TEntryIndex names(zip.EntryNames());
  TEditRow row;
  int code = 0;
  TBookInfoVisitor visitor;
  visitor.office = [&](const TBookInfoOffice &office) {
    row.zfn = zip.fileName();
    row.notary_code = office.code;
    row.nin = office.nin;
    row.person_name = office.person_name;
    return true;
  };
  visitor.book = [&](const TBookInfoBook &book) {
    if (book.notary_code != row.notary_code) {
      code = 5;
      return false;
    }
    row.book_no = book.book_number;
    row.book_type = book.book_type;
    row.book_duplicated = book.book_duplicated;
    return true;
  };
  visitor.page = [&](const TBookInfoPage &page) {
    if (!names.Contains(row.notary_code + row.book_no + row.book_type + page.page_number +
                        page.row_duplicated + QStringLiteral(".jpg"))) {
      code = 6;
      return false;
    }
    return true;
  };
  if (!WalkBookInfoDocument(lines, visitor)) {
    feedback.Log(InvalidPackageLine(stem, code));
    return;
  }
  // The book part of the document becomes the name of the rewritten package.
  if (!IsSafeBookKey(row.book_no, row.book_type, row.book_duplicated)) {
    feedback.Log(InvalidPackageLine(stem, 0));
    return;
  }
  m_rows << row;
  feedback.Log(QStringLiteral("فایل ") + stem + QStringLiteral(" با موفقیت پردازش شد ") +
               QStringLiteral(" شماره دفترخانه: ") + row.notary_code +
               QStringLiteral(" شماره ملی سر دفتر: ") + row.nin +
               QStringLiteral(" نام و نام خانوادگی سر دفتر: ") + row.person_name);
}

QString TPackageEditor::SaveRefusal(const QString &newCode, const QString &newName,
                                    const QString &newPerson) {
  const QString code = newCode.trimmed();
  if (code.isEmpty() || code == QLatin1String("00000") || !IsOfficeCode(code) ||
      newName.trimmed().isEmpty() || newPerson.trimmed().isEmpty() || newName.size() > 50 ||
      newPerson.size() > 50)
    return QStringLiteral("لطفا! اطلاعات لازم را به صورت کامل وارد کنید!");
  return {};
}

int TPackageEditor::Save(const QString &newCode, const QString &newName, const QString &newPerson,
                         const TRunFeedback &feedback, int *done) {
  if (!SaveRefusal(newCode, newName, newPerson).isEmpty())
    throw QuillonError(SaveRefusal(newCode, newName, newPerson));
  const QString editInfo = EditInfoText(newCode.trimmed(), newName, newPerson);
  int count = 0;
  if (done)
    *done = 0;
  for (const TEditRow &row : m_rows) {
    feedback.Progress(QStringLiteral(" ویرایش فایل ") +
                      StemOfFileName(QFileInfo(row.zfn).fileName()));
    SavePackage(row, newCode.trimmed(), editInfo);
    ++count;
    if (done)
      *done = count;
  }
  return count;
}

void TPackageEditor::SavePackage(const TEditRow &row, const QString &newCode,
                                 const QString &editInfo) const {
  const QString oldStem = StemOfFileName(QFileInfo(row.zfn).fileName());
  const QString newStem = PackageStem(newCode, row.book_no, row.book_type, row.book_duplicated);
  TRC4 rc4;
  rc4.SetKey(Keys().PackageKey);
  const QByteArray text = editInfo.toLatin1();
  TZipArchive old;
  if (!old.Open(row.zfn, TZipArchive::Mode::Update, PackagePasswordOfStem(rc4, oldStem)))
    throw QuillonError(QStringLiteral("%1: cannot be opened").arg(row.zfn));
  if (newStem == oldStem) {
    old.AddData(kEditInfoEntry, text);
    old.Close();
    return;
  }
  const QString newFile = m_folder + QLatin1Char('/') + newStem + QStringLiteral(".zip");
  TZipArchive fresh;
  if (!fresh.Open(newFile, TZipArchive::Mode::Create,
                  PackagePassword(rc4, row.book_type, row.book_no, newCode)))
    throw QuillonError(QStringLiteral("%1: cannot be created").arg(newFile));
  const QStringList names = old.EntryNames();
  for (int i = 0; i < names.size(); ++i)
    if (names[i].compare(kEditInfoEntry, Qt::CaseInsensitive) != 0)
      fresh.AddEntryFrom(old, i, names[i], kMaxEntrySize);
  fresh.AddData(kEditInfoEntry, text);
  const int document = fresh.IndexOf(oldStem + QStringLiteral(".bookinfo"));
  if (document >= 0)
    fresh.Rename(document, newStem + QStringLiteral(".bookinfo"));
  fresh.Close();
  old.Discard();
  // Only now that the new package is complete may the old one go.
  if (!QFile::remove(row.zfn))
    throw QuillonError(QStringLiteral("%1: cannot be deleted").arg(row.zfn));
}

QString SaveQuestion() {
  return QStringLiteral("آیا از تغییر اطلاعات دفترخانه در فایل های انتخابی اطمینان دارید؟");
}
QString NothingToSaveMessage() {
  return QStringLiteral("هیچ فایلی انتخاب نشده است!");
}
QString EditedCountMessage(int count) {
  return QStringLiteral("تعداد فایلهای ویرایش شده: ") + QString::number(count);
}
