#include "catalogue/TBookRemoval.h"

#include "catalogue/ArchiveLayout.h"
#include "catalogue/TBookJournal.h"
#include "catalogue/TdmNotary.h"
#include "catalogue/TransactionScope.h"
#include "core/DiskUndoList.h"
#include "core/OsUtils.h"
#include "core/QuillonError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString kRefused = QStringLiteral("امکان حذف این دفتر وجود ندارد!");

bool Exists(const QString &path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

// A name beside folder that nothing holds yet; a folder left by an earlier removal that
// broke off keeps its own.
QString AsideName(const QString &folder) {
  QString aside = folder + QStringLiteral("_removing");
  for (int n = 2; Exists(aside); ++n)
    aside = folder + QStringLiteral("_removing_") + QString::number(n);
  return aside;
}

// A link in the book folder's place is removed itself, never what it points to.
bool RemoveAll(const QString &path) {
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isDir())
    return QFile::remove(path);
  return QDir(path).removeRecursively();
}
} // namespace

TBookRemoval::TBookRemoval(TdmNotary &dm, QString officeFolder)
    : m_dm(dm), m_officeFolder(std::move(officeFolder)) {}

QString TBookRemoval::Question(const TBookRow &book) {
  QString text = QStringLiteral("آیا از حذف مجلد زیر اطمینان دارید؟\r") + book.key.FolderName() +
                 QStringLiteral("\rتعداد تصاویر این دفتر: ") + QString::number(book.page_count);
  if (book.exported)
    text += QStringLiteral("\rفایل ارسال این دفتر قبلاً ساخته شده است!");
  return text + QStringLiteral("\r") +
         QStringLiteral("در صورت تأیید کلیه فایلهای تصویر مربوط به این دفتر نیز حذف خواهد شد!");
}

TRemovalResult TBookRemoval::Remove(const TBookKey &book) {
  TRemovalResult result;
  const QString folder = book.FolderPath(m_officeFolder);
  QString aside;
  try {
    // Declared first, so that it puts the folder back after the transaction is rolled back.
    TDiskUndoList undo;
    if (Exists(folder)) {
      aside = AsideName(folder);
      if (!QDir().rename(folder, aside)) {
        result.message = kRefused + QStringLiteral("\rفولدر این دفتر قابل جابجایی نیست:\r") +
                         QDir::toNativeSeparators(folder);
        return result;
      }
      undo.Add([folder, aside] { QDir().rename(aside, folder); });
      // On the disk before the rows go: after a power cut the book is either still
      // recorded or its folder is under the name no book uses.
      QString error;
      if (!OsUtils::SyncPath(QFileInfo(folder).absolutePath(), &error)) {
        result.message = kRefused + QLatin1Char('\r') + error;
        return result;
      }
    }
    TTransactionScope transaction(m_dm);
    // Told while the book's rows are still there to tell of; its history stays.
    TBookJournal(m_dm).BookRemoved(book, folder);
    QString error;
    if (!m_dm.RemoveBook(book, &error)) {
      result.message = kRefused + QLatin1Char('\r') + error;
      return result;
    }
    transaction.Commit();
    undo.Disarm();
  } catch (const QuillonError &e) {
    result.message = kRefused + QLatin1Char('\r') + e.message();
    return result;
  }

  result.ok = true;
  result.message = QStringLiteral("حذف دفتر انجام شد!");
  // The book is gone from the catalogue; what cannot be removed of its files stays under
  // the name no book uses, and the operator is told where.
  const bool removed = aside.isEmpty() || RemoveAll(aside);
  if (!aside.isEmpty())
    OsUtils::SyncPath(QFileInfo(folder).absolutePath());
  if (!removed) {
    result.leftover = aside;
    result.message += QStringLiteral("\rبرخی از فایلهای این دفتر حذف نشد و در فولدر زیر باقی "
                                     "مانده است:\r") +
                      QDir::toNativeSeparators(aside);
  }
  return result;
}
