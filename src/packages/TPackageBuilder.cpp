#include "packages/TPackageBuilder.h"

#include "core/FileHelper.h"
#include "core/KavoGlobal.h"
#include "core/PartFiles.h"
#include "core/QuillonError.h"
#include "core/RC4.h"
#include "packages/PackageContents.h"
#include "packages/PackagePassword.h"
#include "packages/TPackageZipWriter.h"
#include "packages/TZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <optional>

namespace {
// A path keeps its own left-to-right order inside a right-to-left line.
QString LeftToRight(const QString &text) {
  return QChar(0x2066) + text + QChar(0x2069);
}

QString BookText(const TBookKey &book) {
  return QStringLiteral(" دفتر ") + book.number + QStringLiteral(" از نوع ") + book.type;
}

QStringList FilesWithExtension(const QString &folder, const QString &extension) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.endsWith(extension, Qt::CaseInsensitive))
      files << path;
  }
  // Directory iteration promises no order; sorting makes the order of the entries repeatable.
  std::sort(files.begin(), files.end());
  return files;
}
} // namespace

// Blanks around the target folder are cut off here, once, so that PackageFile and the folder run
// in Run use the same path.
TPackageBuilder::TPackageBuilder(const QString &notaryPath, const QString &targetFolder,
                                 const TKeys &keys)
    : m_notaryPath(notaryPath), m_targetFolder(targetFolder.trimmed()), m_keys(keys) {}

QString TPackageBuilder::BookFolder(const TExportBook &book) const {
  return book.key.FolderPath(m_notaryPath);
}

QString TPackageBuilder::PackageFile(const TExportBook &book) const {
  return m_targetFolder + QLatin1Char('/') + book.key.Stem() + QStringLiteral(".zip");
}

QStringList TPackageBuilder::ExistingPackages(const QVector<TExportBook> &books) const {
  QStringList existing;
  for (const TExportBook &book : books)
    if (book.selected && QFileInfo::exists(PackageFile(book)))
      existing << PackageFile(book);
  return existing;
}

QStringList TPackageBuilder::PackageSources(const QString &bookFolder) {
  return FilesWithExtension(bookFolder, QStringLiteral(".jpg")) +
         FilesWithExtension(bookFolder, QStringLiteral(".bookinfo"));
}

void TPackageBuilder::BuildPackage(const QStringList &sources, const QString &packageFile,
                                   const QByteArray &password,
                                   const OsUtils::TDurableSteps &steps) {
  // The package is written under a part name and gets its name only once its bytes
  // are on the disk.
  const QString partFile = UnusedPartName(packageFile);
  // A failed package must not stay beside good ones: whatever lies under
  // its name afterwards would be taken for this book's package.
  try {
    // Each source is opened only when it is a plain file: a FIFO would be waited on
    // for ever.
    try {
      TPackageZipWriter(OsUtils::AllowedProcessorCount()).Write(partFile, sources, password);
    } catch (const QuillonError &e) {
      throw QuillonError(QStringLiteral("فایل ارسال نوشته نشد (") + e.message() + QLatin1Char(')'));
    }
    // What verification refuses is never delivered: a second document, say, left in the
    // book's folder (PackageContents.h).
    TZipArchive written;
    if (!written.Open(partFile, TZipArchive::Mode::Read, password))
      throw QuillonError(QStringLiteral("فایل ارسال نوشته شده خوانده نشد: ") +
                         LeftToRight(QDir::toNativeSeparators(partFile)));
    if (const std::optional<TEntryFault> fault = FirstDirectoryFault(written))
      throw QuillonError(EntryFaultText(*fault));
    written.Discard();
    QString error;
    if (!steps.PutInPlace(partFile, packageFile, &error, OsUtils::TDurableSteps::Existing::Replace))
      throw QuillonError(QStringLiteral("فایل ارسال روی دیسک ثبت نشد (") + error +
                         QLatin1Char(')'));
  } catch (...) {
    QFile::remove(partFile);
    QFile::remove(packageFile);
    throw;
  }
}

TExportResult TPackageBuilder::Run(const QVector<TExportBook> &books,
                                   const MarkExported &markExported,
                                   const TRunFeedback &feedback) const {
  TExportResult result;
  const TFolderRun run(m_targetFolder, OwnPackageNames());
  TRC4 rc4;
  rc4.SetKey(m_keys.PackageKey);
  for (int i = 0; i < books.size(); ++i) {
    if (feedback.Cancelled()) {
      result.cancelled = true;
      break;
    }
    const TExportBook &book = books[i];
    if (!book.selected)
      continue;
    QString packageFile;
    try {
      feedback.Progress(QStringLiteral("در حال ساخت فایل دفتر شماره ") + book.key.number +
                        QStringLiteral(" از نوع ") + book.key.type + QStringLiteral(" فایل ") +
                        QString::number(i + 1) + QStringLiteral(" از ") +
                        QString::number(books.size()));
      const QString folder = BookFolder(book);
      // Such a folder lists as empty: it is not one without images.
      if (QFileInfo(folder).isDir() && !IsListableFolder(folder)) {
        feedback.Log(BookText(book.key) + QStringLiteral(": فولدر دفتر قابل خواندن نیست ") +
                     LeftToRight(QDir::toNativeSeparators(folder)));
        ++result.errorCount;
        continue;
      }
      TFileInfoList found;
      if (!ListFiles(folder, QStringLiteral(".jpg"), found)) {
        feedback.Log(BookText(book.key) + QStringLiteral(" فاقد تصویر است "));
        continue;
      }
      if (!ListFiles(folder, QStringLiteral(".bookinfo"), found)) {
        feedback.Log(BookText(book.key) + QStringLiteral(" فاقد فایل مشخصات است "));
        continue;
      }
      if (m_checkFiles) {
        // A page damaged or replaced by hand after recording is never delivered.
        const TFileCheck check = m_checkFiles(book, folder);
        if (!check.checked) {
          feedback.Log(BookText(book.key) +
                       QStringLiteral(" مقدار کنترلی ثبت شده ندارد و فایلهای آن بررسی نشد"));
        } else if (check.Refuses()) {
          const auto refuse = [&](const QStringList &files, const QString &what) {
            if (!files.isEmpty())
              feedback.Log(BookText(book.key) + QStringLiteral(": فایل ") +
                           files.join(QStringLiteral("، ")) + what);
          };
          refuse(check.missing, QStringLiteral(" وجود ندارد"));
          refuse(check.unreadable, QStringLiteral(" قابل خواندن نیست"));
          refuse(check.stray, QStringLiteral(" جزو فایلهای ثبت شده دفتر نیست"));
          refuse(check.changed, QStringLiteral(" پس از ثبت تغییر کرده است"));
          ++result.errorCount;
          continue;
        }
      }
      packageFile = PackageFile(book);
      if (m_existing == ExistingPackage::Keep && QFileInfo::exists(packageFile)) {
        feedback.Log(BookText(book.key) +
                     QStringLiteral(" ساخته نشد: فایل ارسال آن از قبل وجود دارد") +
                     PackagePlaceText(packageFile));
        continue;
      }
      const QStringList sources = PackageSources(folder);
      // A package is never larger than its files by more than its headers; without
      // room for them nothing is begun.
      qint64 needed = qint64(1) << 20;
      for (const QString &source : sources)
        needed += QFileInfo(source).size();
      const qint64 free =
          m_freeSpace ? m_freeSpace(m_targetFolder) : QStorageInfo(m_targetFolder).bytesAvailable();
      if (free >= 0 && free < needed) {
        feedback.Log(BookText(book.key) + QStringLiteral(" ساخته نشد: فضای خالی دیسک کافی نیست؛ ") +
                     FormatByteSize(needed) + QStringLiteral(" لازم است و ") +
                     FormatByteSize(free) + QStringLiteral(" موجود است") +
                     PackagePlaceText(packageFile));
        ++result.errorCount;
        continue;
      }
      BuildPackage(sources, packageFile, PackagePassword(rc4, book.key), *m_steps);
      if (QString refused; markExported && !markExported(book, packageFile, &refused)) {
        // The catalogue would not say the book was exported; its package
        // must not look delivered either.
        QFile::remove(packageFile);
        throw QuillonError(QStringLiteral("فایل اطلاعات برنامه دفتر را ارسال شده ثبت نکرد (") +
                           refused + QLatin1Char(')'));
      }
      feedback.Log(BookText(book.key) + QStringLiteral(" با موفقیت ساخته شد") +
                   PackagePlaceText(packageFile));
      ++result.exportCount;
    } catch (...) {
      // What failed and why: the step's own words, the library's text after them.
      feedback.Log(QStringLiteral(" فایل ارسال دفتر ") + book.key.number +
                   QStringLiteral(" از نوع ") + book.key.type + QStringLiteral(" قابل ساخت نیست ") +
                   PackagePlaceText(packageFile.isEmpty() ? PackageFile(book) : packageFile) +
                   QStringLiteral(": ") + ErrorReasonText(std::current_exception()));
      ++result.errorCount;
    }
  }
  return result;
}

QString ExportDeclaration(const QString &person, const QString &code) {
  return QStringLiteral("اینجانب ") + person + QStringLiteral(" به عنوان سردفتر دفتر شماره ") +
         code +
         QStringLiteral(" ضمن قبول مسئولیت کمیت و کیفیت تصویربرداری دفاتر انتخاب شده فوق، صحت "
                        "اطلاعات برای ارسال به سازمان را تأیید می نمایم.");
}

QString ExportRefusal(const QString &folder, bool anySelected, bool confirmed) {
  if (folder.trimmed().isEmpty())
    return QStringLiteral("فولدر مورد نظر برای ذخیره فایلهای ارسال را انتخاب کنید!");
  if (!anySelected)
    return QStringLiteral("دفاتر مورد نظر برای ساخت فایل ارسال را انتخاب کنید!");
  if (!confirmed)
    return QStringLiteral("صحت اطلاعات ارسالی را تأیید نمایید!");
  // Judged as the data folders are, by the permission bits and the mount.
  const QString target = folder.trimmed();
  if (QFileInfo(target).isDir() && !OsUtils::UserCanWriteFolder(target))
    return QStringLiteral("برنامه نمی تواند در فولدر انتخاب شده فایل بسازد (فولدر فقط خواندنی "
                          "است):\r") +
           LeftToRight(QDir::toNativeSeparators(target));
  return {};
}

QString ExistingPackagesQuestion(const QStringList &packageFiles, const QString &folder) {
  QStringList names;
  for (const QString &file : packageFiles)
    names << QFileInfo(file).fileName();
  return QStringLiteral("فایل ارسال دفاتر زیر از قبل در فولدر ") + LeftToRight(folder) +
         QStringLiteral(" وجود دارد:\r") + names.join(QStringLiteral("\r")) +
         QStringLiteral("\rآیا فایلهای موجود با فایلهای جدید جایگزین شوند؟\r"
                        "(خیر: فقط فایل دفاتر دیگر ساخته می شود؛ انصراف: هیچ فایلی ساخته نمی شود)");
}

QString PackagePlaceText(const QString &packageFile) {
  const QFileInfo file(packageFile);
  return QStringLiteral(" (فایل ") + file.fileName() + QStringLiteral(" در فولدر ") +
         LeftToRight(QDir::toNativeSeparators(file.path())) + QStringLiteral(")");
}

// Without an exported book the text is empty even when there were errors: 0 built and 3 failed
// give "", while 5 built and 2 failed give both lines.
QString ExportSummary(const TExportResult &result) {
  if (result.exportCount <= 0)
    return {};
  QString text = QStringLiteral(" فایل ارسال مربوط به  ") + QString::number(result.exportCount) +
                 QStringLiteral("  دفتر ساخته شد");
  if (result.errorCount > 0)
    text += QStringLiteral("\n") + QStringLiteral(" فایل ارسال مربوط به ") +
            QString::number(result.errorCount) + QStringLiteral(" قابل ساخت نیست! ");
  return text;
}
