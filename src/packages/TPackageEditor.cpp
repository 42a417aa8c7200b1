#include "packages/TPackageEditor.h"

#include "core/FileWriting.h"
#include "core/KavoGlobal.h"
#include "core/OfficeText.h"
#include "core/PartFiles.h"
#include "core/QuillonError.h"
#include "core/RC4.h"
#include "packages/BookInfoReader.h"
#include "packages/EntryIndex.h"
#include "packages/PackageContents.h"
#include "packages/PackagePassword.h"
#include "packages/PackageReading.h"
#include "packages/TPackageDeepCheck.h"
#include "packages/TZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <optional>

#include <utility>

namespace {
// Reads every entry of the package to its end and checks it against what a package of a
// book holds (PackageContents.h). The first fault found, if any: a package with one is
// never rewritten, so that nothing damaged or foreign is passed on under the office's new
// data.
std::optional<TEntryFault> FirstEntryFault(const TZipArchive &zip, const QString &stem,
                                           const TKeys &keys) {
  if (std::optional<TEntryFault> fault = FirstDirectoryFault(zip))
    return fault;
  const QStringList names = zip.EntryNames();
  const int documentIndex = zip.FindFirst(stem + QStringLiteral("*.bookinfo"));
  TRowFiles rows;
  for (int i = 0; i < names.size(); ++i) {
    QByteArray data;
    try {
      data = zip.ReadEntry(i, kMaxEntrySize);
    } catch (const QuillonError &e) {
      return TEntryFault{dcDamagedEntry, names[i], QStringLiteral("آسیب دیده است: ") + e.message()};
    }
    if (i != documentIndex)
      continue;
    TBookInfoDocument document;
    try {
      document = ReadBookInfoDocument(data, keys);
    } catch (const QuillonError &e) {
      return TEntryFault{-1, names[i], QStringLiteral("خوانده نشد: ") + e.message()};
    }
    for (const TBookInfoBook &book : document.books) {
      const TBookKey key{document.office.code, book.book_number, book.book_type, {}};
      for (const TBookInfoPage &page : document.pages)
        rows.Add(key, page.page_number, page.row_duplicated);
    }
  }
  return FirstImageWithoutRow(names, rows);
}

// The file of folder that already bears name, in any letter case (a package
// is found by its name in any case, so two such files would be one book
// twice); empty when there is none.
QString TakenName(const QString &folder, const QString &name) {
  // QDir matches name filters without regard to letter case unless told otherwise. Folders, hidden
  // and system entries are listed too, since they occupy a name just as a package does.
  const QStringList found = QDir(folder).entryList({name}, QDir::Files | QDir::Dirs | QDir::Hidden |
                                                               QDir::System | QDir::NoDotAndDotDot);
  return found.isEmpty() ? QString() : found.first();
}

} // namespace

TPackageEditor::TPackageEditor(const QString &folder, const TKeys &keys)
    : m_folder(folder), m_keys(keys) {}

TPackageEditor::~TPackageEditor() {
  ReleaseFolder();
}

void TPackageEditor::ReleaseFolder() {
  if (m_held)
    m_hold.UnlockRemoving();
  m_held = false;
}

QString TPackageEditor::HoldFolder() {
  if (m_held)
    return {};
  const QString lockFile = QDir(m_folder).filePath(QStringLiteral(".quillon-edit.lock"));
  if (m_hold.LockCreating(lockFile)) {
    m_held = true;
    return {};
  }
  const QString folder = QChar(0x2066) + QDir::toNativeSeparators(m_folder) + QChar(0x2069);
  if (m_hold.busy())
    return QStringLiteral("فایلهای این فولدر در حال ویرایش با برنامه دیگری است؛ پس از پایان آن "
                          "دوباره تلاش کنید:\r") +
           folder;
  return QStringLiteral("برنامه نمی تواند در فولدر فایلهای ارسال بنویسد و ویرایش ممکن نیست:\r") +
         folder;
}

QStringList TPackageEditor::ListPackages() const {
  return ListPackageFiles(m_folder);
}

QString TPackageEditor::ScanQuestion(int fileCount) const {
  return QStringLiteral("در مسیر انتخاب شده تعداد ") + QString::number(fileCount) +
         QStringLiteral(" فایل وجود دارد. آیا می خواهید این فایل ها بررسی شوند؟ ");
}

QString TPackageEditor::SpaceRefusal(const QStringList &files) const {
  // Each package is rewritten whole beside itself before the old one goes, one at a time.
  qint64 largest = 0;
  for (const QString &file : files)
    largest = std::max(largest, QFileInfo(QDir(m_folder).filePath(file)).size());
  const qint64 needed = largest + kSpareBytes;
  const qint64 free = m_freeSpace ? m_freeSpace(m_folder) : QStorageInfo(m_folder).bytesAvailable();
  if (free < 0 || free >= needed)
    return {};
  return QStringLiteral("فضای خالی دیسک برای ویرایش فایلهای این فولدر کافی نیست: ") +
         FormatByteSize(needed) + QStringLiteral(" لازم است و ") + FormatByteSize(free) +
         QStringLiteral(" موجود است.\r") + QChar(0x2066) + QDir::toNativeSeparators(m_folder) +
         QChar(0x2069);
}

QString TPackageEditor::Scan(const QStringList &files, const TRunFeedback &feedback) {
  m_canSave = false;
  m_rows.clear();
  if (const QString refusal = HoldFolder(); !refusal.isEmpty())
    return refusal;
  if (const QString refusal = SpaceRefusal(files); !refusal.isEmpty())
    return refusal;
  for (const QString &file : files) {
    // A stopped scan has not seen every package: nothing may be saved from it.
    if (feedback.Cancelled())
      return {};
    try {
      ScanPackage(file, feedback);
    } catch (const std::exception &e) {
      const auto *own = dynamic_cast<const QuillonError *>(&e);
      return QStringLiteral("در بررسی فایل ها خطای زیر به وجود آمده و امکان ادامه وجود ندارد:\n") +
             (own ? own->message() : QString::fromLocal8Bit(e.what())) + QStringLiteral("\n") +
             QStringLiteral("نام فایل: ") + StemOfFileName(file);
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
  rc4.SetKey(m_keys.PackageKey);
  TZipArchive zip;
  if (!zip.Open(m_folder + QLatin1Char('/') + fileName, TZipArchive::Mode::Read,
                PackagePasswordOfStem(rc4, stem))) {
    feedback.Log(InvalidPackageLine(stem, 2, PackageOpenProblemText(zip.openProblem())));
    return;
  }
  if (const QStringList plain = zip.UnencryptedEntries(); !plain.isEmpty()) {
    feedback.Log(InvalidPackageLine(stem, kUnencryptedEntryCode, UnencryptedEntriesText(plain)));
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
    row.key.code = office.code;
    row.nin = office.nin;
    row.person_name = office.person_name;
    return true;
  };
  visitor.book = [&](const TBookInfoBook &book) {
    if (book.notary_code != row.key.code) {
      code = 5;
      return false;
    }
    row.key = book.Key();
    return true;
  };
  visitor.page = [&](const TBookInfoPage &page) {
    if (!names.Contains(row.key.PageFileName(page.page_number, page.row_duplicated))) {
      code = 6;
      return false;
    }
    return true;
  };
  if (!WalkBookInfoDocument(lines, visitor, m_keys)) {
    feedback.Log(InvalidPackageLine(stem, code));
    return;
  }
  // The book part of the document becomes the name of the rewritten package.
  if (!IsSafeBookKey(row.key) || !IsOfficeCode(row.key.code)) {
    feedback.Log(InvalidPackageLine(stem, 0));
    return;
  }
  m_rows << row;
  feedback.Log(QStringLiteral("فایل ") + stem + QStringLiteral(" با موفقیت پردازش شد ") +
               QStringLiteral(" شماره دفترخانه: ") + row.key.code +
               QStringLiteral(" شماره ملی سر دفتر: ") + row.nin +
               QStringLiteral(" نام و نام خانوادگی سر دفتر: ") + row.person_name);
}

QString TPackageEditor::SaveRefusal(const QString &newCode, const QString &newName,
                                    const QString &newPerson) {
  const QString code = newCode.trimmed();
  // Cut to five digits it would be another office's code.
  if (code.size() > 5)
    return OfficeCodeRefusal(code);
  if (code.isEmpty() || code == QLatin1String("00000") || !IsOfficeCode(code) ||
      newName.trimmed().isEmpty() || newPerson.trimmed().isEmpty())
    return QStringLiteral("لطفا! اطلاعات لازم را به صورت کامل وارد کنید!");
  if (const QString refusal = OfficeTextRefusal(newName, OfficeNameField()); !refusal.isEmpty())
    return refusal;
  if (const QString refusal = OfficeTextLengthRefusal(newName, OfficeNameField());
      !refusal.isEmpty())
    return refusal;
  // The same rule as the office form's, so that no package names a head the form refuses.
  return PersonNameRefusal(newPerson);
}

int TPackageEditor::Save(const QString &newCode, const QString &newName, const QString &newPerson,
                         const TRunFeedback &feedback, int *done) {
  if (!SaveRefusal(newCode, newName, newPerson).isEmpty())
    throw QuillonError(SaveRefusal(newCode, newName, newPerson));
  if (const QString refusal = HoldFolder(); !refusal.isEmpty())
    throw QuillonError(refusal);
  // A save ends the edit, however it ends: the rows no longer match the folder.
  struct TRelease {
    TPackageEditor &editor;
    ~TRelease() { editor.ReleaseFolder(); }
  } release{*this};
  const QString editInfo = EditInfoText(newCode.trimmed(), newName, newPerson, m_keys);
  const TFolderRun run(m_folder, OwnPackageNames());
  int count = 0;
  m_failed = 0;
  if (done)
    *done = 0;
  for (const TEditRow &row : m_rows) {
    if (feedback.Cancelled())
      break;
    feedback.Progress(QStringLiteral(" ویرایش فایل ") +
                      StemOfFileName(QFileInfo(row.zfn).fileName()));
    bool saved = false;
    try {
      saved = SaveAndRecord(row, newCode.trimmed(), newName, newPerson, editInfo, feedback);
    } catch (...) {
      // Which package, and why: the step's words, the library's or the system's after them.
      throw QuillonError(QStringLiteral("فایل ") + QFileInfo(row.zfn).fileName() +
                         QStringLiteral(" ویرایش نشد: ") +
                         ErrorReasonText(std::current_exception()));
    }
    if (!saved) {
      ++m_failed;
      continue;
    }
    ++count;
    if (done)
      *done = count;
  }
  return count;
}

bool TPackageEditor::SavePackage(const TEditRow &row, const QString &newCode,
                                 const QString &editInfo, const TRunFeedback &feedback) const {
  const QString oldName = QFileInfo(row.zfn).fileName();
  const QString oldStem = StemOfFileName(oldName);
  const TBookKey newKey{newCode, row.key.number, row.key.type, row.key.duplicate};
  const QString newStem = newKey.Stem();
  TRC4 rc4;
  rc4.SetKey(m_keys.PackageKey);
  const QByteArray text = editInfo.toLatin1();
  const QByteArray oldPassword = PackagePasswordOfStem(rc4, oldStem);
  TZipArchive old;
  if (!old.Open(row.zfn, TZipArchive::Mode::Read, oldPassword))
    throw QuillonError(QStringLiteral("فایل باز نشد"));
  if (const std::optional<TEntryFault> fault = FirstEntryFault(old, oldStem, m_keys)) {
    feedback.Log(EntryFaultLine(oldName, fault->entry, fault->fault));
    return false;
  }
  if (newStem == oldStem) {
    old.Discard();
    // Rewritten beside itself and put in its place only once on the disk: the
    // package may be the only copy there is.
    const QString partFile = UnusedPartName(row.zfn);
    try {
      QString error;
      if (!CopyToNewFile(row.zfn, partFile, &error))
        throw QuillonError(error);
      TZipArchive part;
      if (!part.Open(partFile, TZipArchive::Mode::Update, oldPassword))
        throw QuillonError(QStringLiteral("نسخه کاری فایل باز نشد"));
      part.AddData(kEditInfoEntry, text);
      part.Close();
      if (!m_steps->PutInPlace(partFile, row.zfn, &error,
                               OsUtils::TDurableSteps::Existing::Replace))
        throw QuillonError(error);
    } catch (...) {
      QFile::remove(partFile);
      throw;
    }
    return true;
  }
  const QString newName = newStem + QStringLiteral(".zip");
  const QString taken = TakenName(m_folder, newName);
  if (!taken.isEmpty()) {
    feedback.Log(NameTakenLine(oldName, taken));
    return false;
  }
  // Built beside its final name and moved there only if that name is still
  // free: no other file of the folder is ever written over.
  const QString newFile = m_folder + QLatin1Char('/') + newName;
  const QString partFile = UnusedPartName(newFile);
  try {
    TZipArchive fresh;
    if (!fresh.Open(partFile, TZipArchive::Mode::Create, PackagePassword(rc4, newKey)))
      throw QuillonError(QStringLiteral("فایل جدید ساخته نشد"));
    const QStringList names = old.EntryNames();
    for (int i = 0; i < names.size(); ++i)
      if (names[i].compare(kEditInfoEntry, Qt::CaseInsensitive) != 0)
        fresh.AddEntryFrom(old, i, names[i], kMaxEntrySize);
    fresh.AddData(kEditInfoEntry, text);
    const int document = fresh.IndexOf(oldStem + QStringLiteral(".bookinfo"));
    if (document >= 0)
      fresh.Rename(document, newKey.DocumentFileName());
    fresh.Close();
  } catch (...) {
    QFile::remove(partFile);
    throw;
  }
  old.Discard();
  // Synced, renamed without replacing anything, and the folder synced.
  QString error;
  if (!TakenName(m_folder, newName).isEmpty() || !m_steps->PutInPlace(partFile, newFile, &error)) {
    const bool placed = QFileInfo::exists(newFile) && !QFileInfo::exists(partFile);
    if (!placed) {
      QFile::remove(partFile);
      const QString nowTaken = TakenName(m_folder, newName);
      if (nowTaken.isEmpty())
        throw QuillonError(QStringLiteral("فایل جدید ") + newName + QStringLiteral(" ساخته نشد (") +
                           error + QLatin1Char(')'));
      feedback.Log(NameTakenLine(oldName, nowTaken));
      return false;
    }
    // In place, but its folder could not be synced: the old package stays.
    throw QuillonError(error);
  }
  // Only now that the new package is on the disk may the old one go.
  if (!QFile::remove(row.zfn))
    throw QuillonError(QStringLiteral("فایل جدید ساخته شد ولی فایل قبلی حذف نشد"));
  if (!m_steps->SyncFolder(m_folder, &error))
    throw QuillonError(error);
  return true;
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
QString NotEditedCountMessage(int count) {
  return QStringLiteral("تعداد فایلهای ویرایش نشده: ") + QString::number(count);
}
QString EntryFaultLine(const QString &packageName, const QString &entry, const QString &fault) {
  return QStringLiteral("فایل ") + packageName + QStringLiteral(" ویرایش نشد: فایل ") +
         ShownEntryName(entry) + QLatin1Char(' ') + fault;
}
QString NameTakenLine(const QString &packageName, const QString &takenName) {
  return QStringLiteral("فایل ") + packageName + QStringLiteral(" ویرایش نشد: فایل ") + takenName +
         QStringLiteral(" از قبل در این فولدر وجود دارد و جایگزین نمی شود ");
}
