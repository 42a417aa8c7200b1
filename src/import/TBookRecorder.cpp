#include "import/TBookRecorder.h"

#include "catalogue/TBookJournal.h"
#include "catalogue/TFixity.h"
#include "catalogue/TdmNotary.h"
#include "catalogue/TransactionScope.h"
#include "core/DiskUndoList.h"
#include "core/QuillonError.h"
#include "core/SolarUtl.h"
#include "import/ImportPrompts.h"
#include "import/PageLooks.h"
#include "import/PageStamp.h"
#include "packages/BookInfoDocument.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

const QString kBookFailed = QStringLiteral("خطا در ورود دفتر");

// The renames and the document of a recording, each undone when the recording
// does not reach its commit: the document removed, the archive folder turned
// back into the temporary folder and every page given its old name again.
class TDiskChanges {
public:
  TDiskChanges(const OsUtils::TDurableSteps &steps, QString tempFolder, QString archiveFolder)
      : m_steps(steps), m_temp(std::move(tempFolder)), m_archive(std::move(archiveFolder)),
        m_folder(m_temp) {}

  // The page's data is flushed before it takes its name; the name itself is flushed
  // with the folder when the folder moves.
  bool RenamePage(const QString &from, const QString &to, QString *error) {
    if (from == to)
      return m_steps.SyncFile(QDir(m_temp).filePath(from), error);
    const QDir temp(m_temp);
    if (!m_steps.SyncFile(temp.filePath(from), error) ||
        !m_steps.Rename(temp.filePath(from), temp.filePath(to), false, error))
      return false;
    // The pages are renamed back wherever the folder is by then.
    m_undo.Add([this, from, to] { QDir(m_folder).rename(to, from); });
    return true;
  }

  // The temporary folder, its page names flushed, becomes the archive folder, and the
  // office folder holding that name is flushed.
  bool MoveFolder(QString *error) {
    const bool placed = m_steps.PutInPlace(m_temp, m_archive, error);
    if (QFileInfo::exists(m_temp))
      return false;
    // Renamed, even when a later step failed.
    m_folder = m_archive;
    m_undo.Add([this] {
      if (QDir().rename(m_archive, m_temp))
        m_folder = m_temp;
    });
    return placed;
  }

  void SetDocument(const QString &fileName) {
    m_undo.Add([fileName] { QFile::remove(fileName); });
  }

  // The archive folder with the document's name on the disk.
  bool SyncArchive(QString *error) const { return m_steps.SyncFolder(m_archive, error); }

  // The recording is committed: everything stays.
  void Keep() { m_undo.Disarm(); }

private:
  const OsUtils::TDurableSteps &m_steps;
  QString m_temp;
  QString m_archive;
  QString m_folder;     // where the pages are now
  TDiskUndoList m_undo; // last member: undone while the names above still live
};

} // namespace

TBookRecorder::TBookRecorder(TdmNotary &dm, TOffice office)
    : m_dm(dm), m_office(std::move(office)) {}

QString TBookRecorder::RecordRefusal(const TPageList &pages) {
  if (pages.empty())
    return QStringLiteral("فایلی برای ورود به نرم افزار وجود ندارد!");
  if (!AllPagesSizeAndColorOk(pages))
    return QStringLiteral("برخی از تصاویر دارای عمق رنگ یا اندازه مناسب نیستند!\rامکان ورود "
                          "این دفتر به نرم افزار وجود ندارد.");
  return {};
}

TRecordResult TBookRecorder::Record(const TPageList &pageList, const TMissedRows &missedRows,
                                    TImportPrompts &prompts) {
  TRecordResult result;
  const auto tell = [&](const QString &message) {
    result.message = message;
    prompts.Info(message);
    return result;
  };
  const QString refusal = RecordRefusal(pageList);
  if (!refusal.isEmpty())
    return tell(refusal);

  // The progress handler lets the interface run; a copy keeps the list steady meanwhile.
  TPageList pages = pageList;
  const TBookInfo &first = pages.front();
  const TBookKey book = BookKeyOf(m_office.code, first);
  const QString archive = book.FolderPath(m_office.save_path);
  const QString temp = book.TempFolderPath(m_office.save_path);
  const int total = static_cast<int>(pages.size());

  // Whatever way the recording is left before its commit, the transaction is rolled
  // back and then the disk put back, both before the operator is told why.
  // False with the operator's message in *failure; the catalogue's and the disk's
  // reasons go into it as each step gives them.
  const auto record = [&](QString *failure) -> bool {
    const auto fail = [failure](const QString &message) {
      *failure = message;
      return false;
    };
    TDiskChanges changes(*m_steps, temp, archive);
    TTransactionScope transaction(m_dm);
    const QString importDate = SolarDateText(QDate::currentDate(), QString(), true);
    QString refused;
    if (!m_dm.CreateBook(book, importDate, total, first.page_number.text().toInt(),
                         pages.back().page_number.text().toInt(), first.isDoubleSide != 0,
                         missedRows, &refused))
      return fail(kBookFailed + QLatin1Char('\r') + refused);

    const QDir tempDir(temp);
    const QString officePrefix = m_office.IdentificationPrefix();
    for (int i = 0; i < total; ++i) {
      TBookInfo &page = pages[static_cast<size_t>(i)];
      const QString processed = page.file_name.text();
      if (!QFileInfo::exists(tempDir.filePath(processed)))
        return fail(QStringLiteral("فایل مورد نظر وجود ندارد:\r") + tempDir.filePath(processed));
      const QString pageFile =
          book.PageFileName(page.page_number.text(), page.row_duplicated.text());
      QString error;
      // The review may have given the page another row than the one it was processed
      // under; the text it carries names the row it is recorded under. A rewritten page
      // keeps its new text when the recording fails: it is the text of its row still.
      TPageStamp stamp;
      if (!StampPageForRow(tempDir.filePath(processed), officePrefix, page, m_dm.keys(), *m_steps,
                           &stamp, &error))
        return fail(kBookFailed + QLatin1Char('\r') + error);
      page.size_1 = stamp.size;
      // A page file left under its name would otherwise be archived instead of this page.
      if (!changes.RenamePage(processed, pageFile, &error))
        return fail(kBookFailed + QLatin1Char('\r') + error);
      prompts.Progress(i + 1, total);
      if (!m_dm.CreatePage(book.code, page, &refused))
        return fail(kBookFailed + QLatin1Char('\r') + refused);
    }

    QString error;
    if (!changes.MoveFolder(&error))
      return fail(QFileInfo::exists(temp)
                      ? QStringLiteral("خطا در ورود دفتر به سیستم- فولدر از قبل وجود داشت!")
                      : kBookFailed + QLatin1Char('\r') + error);
    // The document is read from this transaction's rows and written before the commit,
    // so that a book is never recorded without it.
    const QString document = book.DocumentFileName();
    changes.SetDocument(QDir(archive).filePath(document));
    result.documentFile = WriteBookInfoDocument(m_dm, archive, book);
    // The values of the files as they are archived, in the same transaction as their rows.
    QStringList archived;
    for (const TBookInfo &page : pages)
      archived << book.PageFileName(page.page_number.text(), page.row_duplicated.text());
    archived << document;
    TFixity(m_dm).StoreBook(book, archive, archived);
    TBookJournal(m_dm).BookRecorded(book, HeadStatement(m_office.Person(), m_office.code));
    if (!changes.SyncArchive(&error))
      return fail(kBookFailed + QLatin1Char('\r') + error);
    transaction.Commit();
    changes.Keep();
    return true;
  };

  prompts.Progress(0, total);
  try {
    QString failure;
    if (!record(&failure)) {
      result.documentFile.clear();
      return tell(failure);
    }
    // Fingerprints and thumbnails served the review only.
    RemovePageLooks(archive);
  } catch (const QuillonError &error) {
    result.documentFile.clear();
    return tell(QStringLiteral("ورود این دفتر به نرم افزار با خطا مواجه شد!\r") + error.message());
  } catch (const std::exception &error) {
    result.documentFile.clear();
    return tell(QStringLiteral("ورود این دفتر به نرم افزار با خطا مواجه شد!\r") +
                QString::fromLocal8Bit(error.what()));
  }

  result.ok = true;
  result.archiveFolder = archive;
  return tell(QStringLiteral("دفتر با موفقیت  وارد نرم افزار شد!"));
}
