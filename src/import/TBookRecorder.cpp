#include "import/TBookRecorder.h"

#include "catalogue/ArchiveLayout.h"
#include "catalogue/TdmNotary.h"
#include "core/QuillonError.h"
#include "core/SolarUtl.h"
#include "import/ImportPrompts.h"
#include "import/PageLooks.h"
#include "packages/BookInfoDocument.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <vector>

namespace {

const QString kBookFailed = QStringLiteral("خطا در ورود دفتر");

// What the recording has changed on disk so far, so that a failure can put it back.
class TDiskChanges {
public:
  TDiskChanges(QString tempFolder, QString archiveFolder)
      : m_temp(std::move(tempFolder)), m_archive(std::move(archiveFolder)) {}

  bool RenamePage(const QString &from, const QString &to) {
    if (from == to)
      return true;
    if (!QDir(m_temp).rename(from, to))
      return false;
    m_renamed.push_back({from, to});
    return true;
  }

  bool MoveFolder() {
    if (!QDir().rename(m_temp, m_archive))
      return false;
    m_folderMoved = true;
    return true;
  }

  void SetDocument(const QString &fileName) { m_document = fileName; }

  void Undo() {
    if (!m_document.isEmpty())
      QFile::remove(m_document);
    QString folder = m_temp;
    if (m_folderMoved && !QDir().rename(m_archive, m_temp))
      folder = m_archive;
    QDir dir(folder);
    for (auto it = m_renamed.rbegin(); it != m_renamed.rend(); ++it)
      dir.rename(it->second, it->first);
    m_renamed.clear();
    m_folderMoved = false;
    m_document.clear();
  }

private:
  QString m_temp;
  QString m_archive;
  std::vector<std::pair<QString, QString>> m_renamed;
  bool m_folderMoved = false;
  QString m_document;
};

} // namespace

TBookRecorder::TBookRecorder(TdmNotary &dm, TImportOffice office)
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
  const TPageList pages = pageList;
  const TBookInfo &first = pages.front();
  const QString code = m_office.code;
  const QString book_no = first.book_number.text();
  const QString book_type = first.book_type.text();
  const QString book_duplicated = first.book_duplicated.text();
  const QString archive = BookFolderPath(m_office.path, code, book_no, book_type, book_duplicated);
  const QString temp = archive + QStringLiteral("_temp");
  const int total = static_cast<int>(pages.size());

  TDiskChanges changes(temp, archive);
  const auto fail = [&](const QString &message) {
    m_dm.Rollback();
    changes.Undo();
    return tell(message);
  };

  prompts.Progress(0, total);
  try {
    m_dm.Begin();
    const QString importDate = SolarDateText(QDate::currentDate(), QString(), true);
    if (!m_dm.CreateBook(code, book_no, book_type, book_duplicated, importDate, total,
                         first.page_number.text().toInt(), pages.back().page_number.text().toInt(),
                         first.isDoubleSide != 0, missedRows))
      return fail(kBookFailed);

    const QDir tempDir(temp);
    for (int i = 0; i < total; ++i) {
      const TBookInfo &page = pages[static_cast<size_t>(i)];
      const QString processed = page.file_name.text();
      if (!QFileInfo::exists(tempDir.filePath(processed)))
        return fail(QStringLiteral("فایل مورد نظر وجود ندارد:\r") + tempDir.filePath(processed));
      const QString pageFile = PageFileName(code, book_no, book_type, page.page_number.text(),
                                            page.row_duplicated.text());
      // A page file left under its name would otherwise be archived instead of this page.
      if (!changes.RenamePage(processed, pageFile))
        return fail(kBookFailed + QLatin1Char('\r') + tempDir.filePath(pageFile));
      prompts.Progress(i + 1, total);
      if (!m_dm.CreatePage(code, page))
        return fail(kBookFailed);
    }

    if (!changes.MoveFolder())
      return fail(QStringLiteral("خطا در ورود دفتر به سیستم- فولدر از قبل وجود داشت!"));
    // The document is read from this transaction's rows and written before the commit,
    // so that a book is never recorded without it.
    changes.SetDocument(
        QDir(archive).filePath(BookInfoFileName(code, book_no, book_type, book_duplicated)));
    result.documentFile =
        WriteBookInfoDocument(m_dm, archive, code, book_no, book_type, book_duplicated);
    m_dm.Commit();
    // Fingerprints and thumbnails served the review only.
    RemovePageLooks(archive);
  } catch (const QuillonError &error) {
    result.documentFile.clear();
    return fail(QStringLiteral("ورود این دفتر به نرم افزار با خطا مواجه شد!\r") + error.message());
  } catch (const std::exception &error) {
    result.documentFile.clear();
    return fail(QStringLiteral("ورود این دفتر به نرم افزار با خطا مواجه شد!\r") +
                QString::fromLocal8Bit(error.what()));
  }

  result.ok = true;
  result.archiveFolder = archive;
  return tell(QStringLiteral("دفتر با موفقیت  وارد نرم افزار شد!"));
}
