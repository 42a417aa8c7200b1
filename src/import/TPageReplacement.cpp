#include "import/TPageReplacement.h"

#include "catalogue/TBookJournal.h"
#include "catalogue/TFixity.h"
#include "catalogue/TdmNotary.h"
#include "catalogue/TransactionScope.h"
#include "core/DiskUndoList.h"
#include "core/FileDigest.h"
#include "core/IdentificationText.h"
#include "core/OsUtils.h"
#include "core/QuillonError.h"
#include "imaging/QualityRules.h"
#include "imaging/TImPro.h"
#include "import/PageLooks.h"
#include "import/PageWork.h"
#include "packages/BookInfoDocument.h"
#include "packages/BookInfoReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <exception>

namespace {

const QString kUnsuitable = QStringLiteral("تصویر انتخاب شده دارای سایز و عمق رنگ مناسب نیست!");
const QString kNotReplaced = QStringLiteral("امکان جایگزینی فایل تصویر وجود ندارد!");

} // namespace

TPageReplacement::TPageReplacement(TdmNotary *dm, TOffice office, const TKeys &keys)
    : m_dm(dm), m_office(std::move(office)), m_keys(keys) {}

TImPro TPageReplacement::Engine() const {
  TImPro engine = BatchImageEngine(0);
  engine.pageMemoryBudget = m_pageMemoryBudget;
  return engine;
}

QByteArray TPageReplacement::HiddenText(const TSwapPage &page) const {
  return TIdentificationText::OfReplacement(m_office.IdentificationPrefix(), page.key,
                                            QDate::currentDate())
      .Bytes();
}

QString TPageReplacement::MemoryTarget(const TSwapPage &page, const TPageList &pages) const {
  if (page.bi_Index < 0 || page.bi_Index >= static_cast<int>(pages.size()))
    return {};
  const QString temp = page.key.book.TempFolderPath(m_office.save_path);
  return QDir(temp).filePath(pages[static_cast<size_t>(page.bi_Index)].file_name.text());
}

QString TPageReplacement::ArchivedFile(const TSwapPage &page) const {
  return QDir(page.key.book.FolderPath(m_office.save_path)).filePath(page.key.FileName());
}

QString TPageReplacement::UnsuitableText(const TSwapPage &page, const QString &newImage) {
  return kUnsuitable + QStringLiteral("\rردیف ") + page.key.row + page.key.rowDuplicate +
         QStringLiteral("، فایل ") + QDir::toNativeSeparators(newImage);
}

TCandidateVerdict TPageReplacement::Assess(const TSwapPage &page, const QString &newImage) const {
  TCandidateVerdict verdict;
  const QTemporaryDir scratch;
  if (!scratch.isValid()) {
    verdict.message =
        kNotReplaced + QStringLiteral("\r(") + scratch.errorString() + QLatin1Char(')');
    return verdict;
  }
  try {
    const TImPro engine = Engine();
    const TProcessResult result = engine.ProcessImage(
        newImage, scratch.filePath(QStringLiteral("candidate.jpg")), HiddenText(page), m_keys);
    TBookInfo record;
    CopyProcessResult(result, record);
    TPageChecks checks;
    // The rule of the place the page lives in, as Replace applies it.
    ApplyPageChecks(
        checks, result,
        page.swapFrom == sfMemory ? TSizeRule::AboveMinWidth : TSizeRule::AtLeastMinWidth, engine);
    StorePageChecks(checks, record);
    verdict.read = true;
    verdict.status = record.status;
    verdict.caption = PageStatusCaption(record);
    verdict.acceptable = checks.colorIsOk && checks.sizeIsOk;
    if (!verdict.acceptable)
      verdict.message = UnsuitableText(page, newImage);
  } catch (const QuillonError &error) {
    verdict.message = error.message();
  }
  return verdict;
}

bool TPageReplacement::MakesPackageStale(const TSwapPage &page) const {
  return page.swapFrom == sfDB && m_dm && m_dm->IsExported(page.key.book);
}

QString TPageReplacement::StalePackageQuestion(const TSwapPage &page) {
  return QStringLiteral("فایل ارسال دفتر ") + page.key.book.FolderName() +
         QStringLiteral(" قبلاً ساخته شده است.\rپس از جابجایی این تصویر، فایل ارسال این دفتر "
                        "باید دوباره ساخته شود.\rآیا تصویر جابجا شود؟");
}

TSwapResult TPageReplacement::Replace(const TSwapPage &page, const QString &newImage,
                                      TPageList &pages) {
  try {
    return page.swapFrom == sfMemory ? ReplaceInMemory(page, newImage, pages)
                                     : ReplaceInBook(page, newImage);
  } catch (const QuillonError &error) {
    // The engine names the image and why it could not be read or written.
    return {false, error.message()};
  }
}

TSwapResult TPageReplacement::ReplaceInMemory(const TSwapPage &page, const QString &newImage,
                                              TPageList &pages) {
  const QString target = MemoryTarget(page, pages);
  if (target.isEmpty())
    return {false, kNotReplaced};
  const TImPro engine = Engine();
  const TProcessResult result = engine.ProcessImage(newImage, target, HiddenText(page), m_keys);
  // The review compares and shows the page it now holds.
  try {
    WritePageLooks(target, result);
  } catch (const QuillonError &) {
    QFile::remove(FingerprintFileName(target));
    QFile::remove(ThumbnailFileName(target));
  }

  TBookInfo &record = pages[static_cast<size_t>(page.bi_Index)];
  // The source's camera and date describe the book's photographs, not the replacement.
  const auto originalDateTime = record.originalDateTime;
  const auto cameraModel = record.CameraModel;
  CopyProcessResult(result, record);
  record.originalDateTime = originalDateTime;
  record.CameraModel = cameraModel;
  TPageChecks checks;
  checks.lightStatus = static_cast<TLightStatus>(record.lightStatus);
  checks.blurStatus = static_cast<TBlurStatus>(record.blurStatus);
  ApplyPageChecks(checks, result, TSizeRule::AboveMinWidth, engine);
  StorePageChecks(checks, record);
  if (checks.colorIsOk && checks.sizeIsOk)
    return {true, {}};
  return {false, UnsuitableText(page, newImage)};
}

TSwapResult TPageReplacement::ReplaceInBook(const TSwapPage &page, const QString &newImage) {
  const QString finalName = ArchivedFile(page);
  QString target = finalName;
  target.replace(target.size() - 4, 4, QStringLiteral("_temp.jpg"));
  const TImPro engine = Engine();
  const TProcessResult result = engine.ProcessImage(newImage, target, HiddenText(page), m_keys);
  if (result.ColorDepth != cdColor || result.WID < MinPageWidth) {
    QFile::remove(target);
    return {false, UnsuitableText(page, newImage)};
  }

  // The catalogue row, the book information document, their stored values and the
  // archived file change together: the old files are kept aside until the new ones
  // are in place and the row is committed. A failure rolls the transaction back,
  // then the undo list puts the files back.
  const TFileDigest digest = DigestFile(target);
  QString kept = finalName;
  kept.replace(kept.size() - 4, 4, QStringLiteral("_old.jpg"));
  QFile::remove(kept);
  const bool hadFile = QFileInfo::exists(finalName);
  const TBookKey &book = page.key.book;
  const QString documentName = book.DocumentFileName();
  const QString document = QFileInfo(finalName).dir().filePath(documentName);
  const QString keptDocument = document.left(document.size() - QStringLiteral(".bookinfo").size()) +
                               QStringLiteral("_old.bookinfo");
  QFile::remove(keptDocument);
  const auto replace = [&]() -> QString {
    TDiskUndoList undo;
    undo.Add([target] { QFile::remove(target); });
    TTransactionScope transaction(*m_dm);
    if (!digest.read)
      return kNotReplaced;
    // The document is rewritten from its own lines, so one changed since it was
    // recorded must not be given a new stored value as if it were sound.
    QFile documentFile(document);
    if (!documentFile.open(QIODevice::ReadOnly))
      return kNotReplaced + QLatin1Char('\r') + QStringLiteral("فایل مشخصات ") + document +
             QStringLiteral(" وجود ندارد");
    const QByteArray oldDocument = documentFile.readAll();
    documentFile.close();
    const QHash<QString, TFixityValue> stored = TFixity(*m_dm).BookValues(book);
    if (const auto value = stored.constFind(documentName); value != stored.constEnd()) {
      const TFileDigest current = DigestBytes(oldDocument);
      if (value->file_size != current.size || value->sha256 != current.sha256)
        return kNotReplaced + QLatin1Char('\r') + QStringLiteral("فایل ") + documentName +
               QStringLiteral(" پس از ثبت تغییر کرده است");
    }
    const TBookJournal::TPageState before = TBookJournal(*m_dm).PageState(page.key);
    if (!m_dm->UpdatePageInfo(page.key, result))
      return kNotReplaced;
    // A package built before holds the old image: the book waits to be exported again.
    if (QString error; !m_dm->ClearExportedFlag(book, &error))
      return kNotReplaced + QLatin1Char('\r') + error;
    TFixity(*m_dm).StoreValue(book, QFileInfo(finalName).fileName(), digest);
    QStringList lines;
    try {
      lines = ReplaceBookInfoPage(*m_dm, SplitBookInfoLines(oldDocument), page.key);
    } catch (const QuillonError &error) {
      return kNotReplaced + QLatin1Char('\r') + document + QLatin1Char('\r') + error.message();
    }
    if (hadFile) {
      if (!QFile::rename(finalName, kept))
        return kNotReplaced + QLatin1Char('\r') + finalName;
      undo.Add([finalName, kept] { QFile::rename(kept, finalName); });
    }
    // On the disk, with the folder's new names, before the row is committed.
    if (!OsUtils::TDurableSteps().PutInPlace(target, finalName))
      return kNotReplaced + QLatin1Char('\r') + finalName;
    undo.Add([finalName] { QFile::remove(finalName); });
    // The document keeps its format: written whole under a temporary name, synced
    // and put in place of the old one, whose value is replaced in this transaction.
    if (!QFile::rename(document, keptDocument))
      return kNotReplaced + QLatin1Char('\r') + document;
    undo.Add([document, keptDocument] {
      QFile::remove(document);
      QFile::rename(keptDocument, document);
    });
    SaveBookInfoDocument(lines, document);
    TFixity(*m_dm).StoreValue(book, documentName, DigestFile(document));
    TBookJournal(*m_dm).PageReplaced(page.key, before);
    transaction.Commit();
    undo.Disarm();
    return {};
  };
  QString failure;
  try {
    failure = replace();
  } catch (const QuillonError &error) {
    failure = kNotReplaced + QLatin1Char('\r') + error.message();
  } catch (const std::exception &) {
    failure = kNotReplaced + QLatin1Char('\r') + finalName;
  }
  if (!failure.isEmpty())
    return {false, failure};
  if (hadFile)
    QFile::remove(kept);
  QFile::remove(keptDocument);
  return {true, {}};
}
