#include "import/TBookImport.h"

#include "catalogue/TdmNotary.h"
#include "core/FileHelper.h"
#include "core/KavoGlobal.h"
#include "core/Office.h"
#include "core/QuillonError.h"
#include "core/SolarUtl.h"
#include "imaging/ExifBlock.h"
#include "imaging/QualityRules.h"
#include "import/ImportPrompts.h"
#include "import/PageLooks.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A folder holding only files outside these masks is refused by ScanFolder as one without images.
const QString kImageMasks = QStringLiteral("*.jpg;*.png;*.jpeg;*.bmp;*.tif;*.tiff");

// Plain UTF-16 literals keep the table constant data; the lookup functions build a QString from
// them on each call.
struct TBookType {
  const char16_t *letter;
  const char16_t *itemText;
  const char16_t *confirmLabel;
};

// The position of a row is its item index, so "Z" gives index 2 and index 2 gives the text of the
// same row. Reordering the rows changes which type an index stands for.
const TBookType kBookTypes[BookTypeCount] = {
    {u"N", u"دفتر جاری عادی", u"جاری-عادی"},     {u"F", u"دفتر جاری فرد", u"جاری-فرد"},
    {u"Z", u"دفتر جاری زوج", u"جاری-زوج"},       {u"A", u"دفتر اتومبیل عادی", u"اتومبیل-عادی"},
    {u"O", u"دفتر اتومبیل فرد", u"اتومبیل-فرد"}, {u"E", u"دفتر اتومبیل زوج", u"اتومبیل-زوج"},
};

// "make,model" of a source image; "," when it has no EXIF or cannot be read, since the
// batch reports unreadable images with their reason.
QString SampleCameraText(const TBookInfo &page) {
  QFile file(SourceFileOf(page));
  QByteArray bytes;
  if (OpenRegularFile(file, nullptr))
    bytes = file.readAll();
  const TExifBlock exif = TExifBlock::Read(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                           static_cast<size_t>(bytes.size()));
  return QString::fromUtf8(exif.Make()) + QLatin1Char(',') + QString::fromUtf8(exif.Model());
}

// A recording killed right after its commit leaves the look files of its pages in the
// book's folder, where nothing else would ever remove them; the next import does.
// That book is among the office's last recorded ones (any import after it would have
// cleared it), so only the books of the latest import day are looked at, not the whole
// archive at every import. Only look files this program wrote are removed; a folder
// that cannot be read is left to the audit.
void RemoveLeftPageLooks(TdmNotary &dm, const TOffice &office) {
  try {
    const QVector<TBookRow> books = dm.LoadBook(office.code);
    QString latest;
    for (const TBookRow &row : books)
      latest = std::max(latest, row.import_date);
    for (const TBookRow &row : books)
      if (row.import_date == latest)
        RemovePageLooks(row.key.FolderPath(office.save_path));
  } catch (const QuillonError &) {
  }
}

void AddText(QString &caption, const QString &text) {
  caption = caption.isEmpty() ? text : caption + QStringLiteral(" + ") + text;
}

} // namespace

TBatchSettings BatchSettingsOf(const TOffice &office, const QString &appPath,
                               const TBookInfo &firstPage, int textPosition, int processorCount) {
  TBatchSettings settings;
  settings.appPath = appPath;
  // The first page's key names the folder for the whole batch, so all pages passed to it must
  // belong to one book.
  settings.tempFolder = BookKeyOf(office.code, firstPage).TempFolderPath(office.save_path);
  settings.ninAndCode = office.IdentificationPrefix();
  settings.textPosition = textPosition;
  settings.processorCount = processorCount;
  return settings;
}

QString BookTypeLetter(int index) {
  return index >= 0 && index < BookTypeCount ? QString::fromUtf16(kBookTypes[index].letter)
                                             : QString();
}

// The comparison is case-sensitive: "Z" gives 2, while "z" and an empty text give -1, which
// KeyRefusal takes as no type chosen.
int BookTypeIndex(const QString &letter) {
  for (int i = 0; i < BookTypeCount; ++i)
    if (letter == QString::fromUtf16(kBookTypes[i].letter))
      return i;
  return -1;
}

QString BookTypeItemText(int index) {
  return index >= 0 && index < BookTypeCount ? QString::fromUtf16(kBookTypes[index].itemText)
                                             : QString();
}

QString BookTypeConfirmLabel(const QString &letter) {
  const int index = BookTypeIndex(letter);
  return index >= 0 ? QString::fromUtf16(kBookTypes[index].confirmLabel) : QString();
}

// Keeps a reference to dm, which must outlive this object; the office is held by value.
TBookImport::TBookImport(TdmNotary &dm, TOffice office) : m_dm(dm), m_office(std::move(office)) {}

QString TBookImport::NormalizeBookNumber(const QString &text) {
  return LeadingZeros(text.trimmed(), 4);
}

// Works on the typed text because padding would hide an empty field. "7" becomes "0007" and
// passes, "0" becomes "0000" and is refused, and so is "12a". Only the digits 0 to 9 count, so a
// number typed in Persian digits is refused as well. The number is judged before the type, and
// just the first fault is reported.
QString TBookImport::KeyRefusal(const QString &bookNumber, const QString &bookType) {
  const QString typed = bookNumber.trimmed();
  bool digitsOnly = !typed.isEmpty() && typed.size() <= 4;
  for (const QChar c : typed)
    digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  // The field holds four digits at most; anything else is no book number either.
  if (!digitsOnly || NormalizeBookNumber(typed) == QStringLiteral("0000"))
    return QStringLiteral("شماره دفتری که قصد انتخاب تصاویر آن را دارید وارد کنید!");
  if (BookTypeIndex(bookType) < 0)
    return QStringLiteral("نوع دفتر را مشخص کنید!");
  return {};
}

bool TBookImport::ScanFolder(const QString &folder, const TBookKey &key, bool firstPageIsZero,
                             bool doubleSided, const TMissedRows &missedRows,
                             TImportPrompts &prompts, TScanResult &result) {
  RemoveLeftPageLooks(m_dm, m_office);
  const QString chosen = folder.trimmed();
  TFileInfoList files;
  if (!ListFiles(chosen, kImageMasks, files)) {
    prompts.Info(QStringLiteral("مسیر انتخاب شده فاقد فایل تصویری است!"));
    return false;
  }
  // A processed page is named after its source as shown: two names shown alike (one
  // of them no UTF-8) would make one processed page of two.
  QSet<QString> shown;
  for (const TFileInfo &file : files) {
    if (shown.contains(file.name)) {
      prompts.Info(QStringLiteral("دو فایل این پوشه با یک نام نمایش داده می شوند:\r%1\rنام یکی "
                                  "از آنها را تغییر دهید.")
                       .arg(file.name));
      return false;
    }
    shown.insert(file.name);
  }
  // Page records carry the folder in a text field of fixed size; a longer path would
  // be cut and the image processor would look for the pages in a folder that is not there.
  const qsizetype folderBytes = chosen.toUtf8().size();
  constexpr qsizetype kMaxFolderBytes = sizeof(TBookInfo{}.save_path.chars);
  if (folderBytes > kMaxFolderBytes) {
    prompts.Info(QStringLiteral("مسیر پوشه تصاویر بیش از حد طولانی است!\rطول مسیر %1 بایت است و "
                                "حداکثر %2 بایت (حدود %3 حرف فارسی) مجاز است. تصاویر را به "
                                "پوشه ای با مسیر کوتاه تر منتقل کنید.")
                     .arg(folderBytes)
                     .arg(kMaxFolderBytes)
                     .arg(kMaxFolderBytes / 2));
    return false;
  }
  if (m_dm.BookExists(key)) {
    prompts.Info(QStringLiteral("این دفتر قبلاً به سیستم وارد شده است!\rدر صورتیکه می خواهید آن "
                                "را دوباره وارد نرم افزار کنید، باید ابتدا آن را از لیست دفاتر "
                                "این دفترخانه حذف کنید."));
    return false;
  }

  const QString archive = key.FolderPath(m_office.save_path);
  const QString temp = key.TempFolderPath(m_office.save_path);
  const auto leftover = [&] { return QFileInfo::exists(archive) || QFileInfo::exists(temp); };
  if (leftover() &&
      prompts.Confirm(TImportQuestion::DeleteLeftoverFolders,
                      QStringLiteral("فولدر مربوط به این دفتر قبلاً ایجاد شده است!\rآیا مایلید "
                                     "فولدر موجود و محتوای آنها را حذف کنید؟"))) {
    for (const QString &path : {archive, temp})
      if (QFileInfo::exists(path))
        QDir(path).removeRecursively();
  }
  if (leftover() &&
      !prompts.Confirm(TImportQuestion::OverwriteLeftoverFolders,
                       QStringLiteral("فولدر مربوط به این دفتر قبلاً ایجاد شده است!\rدر صورت "
                                      "ادامه اطلاعات قبلی رونویسی خواهد شد. آیا ادامه می دهید؟")))
    return false;

  const QString importDate = SolarDateText(QDate::currentDate(), QString(), true);
  TPageList pages;
  pages.reserve(static_cast<size_t>(files.size()));
  for (const TFileInfo &file : files) {
    TBookInfo record;
    record.save_path.setText(chosen);
    // The name's own bytes, so that the image processor opens the very file; its
    // ASCII digits are the same in any code page.
    record.file_name.setBytes(file.nativeName);
    record.file_name_digit = GetDigitPart(QString::fromLatin1(file.nativeName));
    record.ext.setText(file.ext);
    record.status = 1;
    record.size_0 = file.size;
    record.create_datetime.setText(TimeStampText(file.createTime));
    record.create_date.setText(SolarDateText(file.createTime, QString(), true));
    record.book_number.setText(key.number);
    record.book_type.setText(key.type);
    record.book_duplicated.setText(key.duplicate);
    record.import_date.setText(importDate);
    pages.push_back(record);
  }

  result.cameraText = CameraText(pages);
  result.cameraWarning = CameraWarning(result.cameraText);
  result.warningCaption = CameraWarningCaption(result.cameraText);
  RenumberPages(pages, missedRows, firstPageIsZero, doubleSided);
  result.pages = std::move(pages);
  return true;
}

QString TBookImport::CameraText(const TPageList &pages) {
  QString camera;
  if (pages.empty())
    return QStringLiteral("نامشخص");
  const size_t n = pages.size();
  // Ten pages give the indexes 0, 5 and 9; a single page gives 0 three times and is read three
  // times. One foreign camera is enough to decide the text: Canon, Nikon, Canon ends as the Nikon,
  // because the last sample does not replace it. An image without EXIF counts as foreign too and
  // can turn the text into the unknown one.
  for (const size_t index : {size_t{0}, n / 2, n - 1}) {
    const QString sample = SampleCameraText(pages[index]);
    // The first sample sets the text; a later one replaces it unless it is a Canon.
    if (camera.isEmpty() || !sample.toUpper().contains(QStringLiteral("CANON")))
      camera = sample;
  }
  return camera == QStringLiteral(",") ? QStringLiteral("نامشخص") : camera;
}

// Looks for the maker's name anywhere in the text, in any case. The unknown text does not contain
// it, so images without camera data raise the warning as well.
bool TBookImport::CameraWarning(const QString &cameraText) {
  return !cameraText.toUpper().contains(QStringLiteral("CANON"));
}

QString TBookImport::CameraWarningCaption(const QString &cameraText) {
  return QStringLiteral("مسئولیت عدم استفاده از دوربین عکاسی مورد تأیید سازمان بر عهده سردفتر "
                        "می باشد. دوربین مورد استفاده: ") +
         cameraText;
}

// Makes the asynchronous batch look like a plain call: the finished handler stores the outcome and
// ends a local event loop. Events are still delivered while it waits, so the caller's other
// handlers may run before it returns. pages is assigned only at the very end, which leaves it
// untouched on each failure path.
bool TBookImport::ProcessPages(TPageList &pages, const QString &appFolder, int textPosition,
                               QString *errorMessage,
                               const std::function<void(int, int)> &progress) {
  if (pages.empty()) {
    if (errorMessage)
      *errorMessage = QStringLiteral("فایلی برای ورود به نرم افزار وجود ندارد!");
    return false;
  }
  const TBatchSettings settings = BatchSettingsOf(m_office, appFolder, pages.front(), textPosition);

  TBatchProcessor batch;
  // Empty means the batch has not reported yet; a finished batch that failed is a set outcome with
  // ok false.
  std::optional<TBatchOutcome> outcome;
  QEventLoop loop;
  if (progress)
    batch.setProgressHandler(progress);
  batch.setFinishedHandler([&](const TBatchOutcome &finished) {
    outcome = finished;
    // Quitting a loop that is not running has no effect, so exec must not be entered once the
    // outcome is set; it would wait for a signal already gone.
    loop.quit();
  });
  QString message;
  if (!batch.Start(pages, settings, &message)) {
    // A start that fails may have got part of the way, so the batch is cancelled before the reason
    // is handed back.
    batch.Cancel();
    if (errorMessage)
      *errorMessage = message;
    return false;
  }
  // The first check runs inside Start and may already have finished the batch.
  if (!outcome)
    loop.exec();
  if (!outcome) {
    // Only without an application object does the loop return before the batch ends.
    batch.Cancel();
    if (errorMessage)
      *errorMessage = QStringLiteral("امکان اجرای پردازش تصویر وجود ندارد!");
    return false;
  }
  if (!outcome->ok) {
    if (errorMessage)
      *errorMessage = BatchFailureText(*outcome, pages);
    return false;
  }
  pages = outcome->pages;
  return true;
}

namespace {
// The blur phrase with the width of the writing's edges that made it.
QString BlurCaption(const QString &phrase, const TBookInfo &page) {
  const QString reason = BlurFigureText(page.b_avg, page.width, page.height);
  return reason.isEmpty() ? phrase : phrase + QStringLiteral(" (") + reason + QLatin1Char(')');
}
} // namespace

QString PageStatusCaption(const TBookInfo &page) {
  QString caption;
  if (page.status == 1) {
    caption = QStringLiteral("کیفیت تصویر مناسب است");
  } else if (page.status == 2) {
    if (page.lightStatus == lsYellow)
      AddText(caption, QStringLiteral("نور تصویر مناسب نیست"));
    if (page.blurStatus == bsYellow)
      AddText(caption, BlurCaption(QStringLiteral("تصویر تا حدودی مات است"), page));
  } else {
    if (!page.colorIsOk)
      AddText(caption, QStringLiteral("تصویر رنگی نیست"));
    if (!page.sizeIsOk)
      AddText(caption, QStringLiteral("اندازه طول و عرض تصویر کم است"));
    if (page.lightStatus == lsRed)
      AddText(caption, QStringLiteral("نور تصویر بسیار کم است"));
    if (page.blurStatus == bsRed)
      AddText(caption, BlurCaption(QStringLiteral("تصویر مات است"), page));
  }
  // 27.559... inches are 70 centimetres, the width of an open book; nearbyint rounds
  // halves to the even neighbour.
  const auto dpi = static_cast<long long>(std::nearbyint(page.width / 27.559055118110236));
  return caption + QStringLiteral(" (") + QStringLiteral("دی پی آی حدودی: ") +
         QString::number(dpi) + QStringLiteral(") ");
}

// Light and blur are left out on purpose of the result: a page whose only fault is a red blur
// verdict gets an empty list, though its status caption names the blur.
QStringList PageBlockingReasons(const TBookInfo &page) {
  QStringList reasons;
  if (!page.colorIsOk)
    reasons << QStringLiteral("تصویر رنگی نیست");
  if (!page.sizeIsOk)
    reasons << QStringLiteral("اندازه طول و عرض تصویر کم است");
  return reasons;
}

QString PageRowLabel(const TBookInfo &page) {
  return page.page_number_dup.isEmpty()
             ? page.page_number.text()
             : page.page_number.text() + QLatin1Char('-') + page.page_number_dup.text();
}

// Type, sidedness and the duplicate mark are read from the first page and stand for the whole
// book; the last label comes from the final row, so pages must be in book order. An empty list
// gives zero counts, empty labels and a duplicate label of "no". repeats stays 0 here and is for
// the caller to set.
TImportConfirmation ImportConfirmation(const QString &code, const QString &bookNo,
                                       const TPageList &pages, const TMissedRows &missedRows) {
  TImportConfirmation c;
  c.code = code;
  c.bookNo = bookNo;
  c.pageCount = static_cast<int>(pages.size());
  c.missedCount = static_cast<int>(missedRows.size());
  c.duplicateLabel = QStringLiteral("خیر");
  if (!pages.empty()) {
    const TBookInfo &first = pages.front();
    c.doubleSide = first.isDoubleSide != 0;
    c.bookTypeLabel = BookTypeConfirmLabel(first.book_type.text());
    if (!first.book_duplicated.isEmpty())
      c.duplicateLabel = QStringLiteral("بلی");
    c.lastPage = PageRowLabel(pages.back());
  }
  int32_t good = 0, notBad = 0, bad = 0;
  CountPagesByQuality(pages, good, notBad, bad);
  c.good = good;
  c.notBad = notBad;
  c.bad = bad;
  return c;
}

// Zero and negative counts both give the empty text, so a caller can test the text instead of the
// number.
QString RepeatsConfirmText(int repeats) {
  if (repeats <= 0)
    return {};
  return QStringLiteral(
             "تعداد تکرارهای احتمالی باقی‌مانده در این "
             "دفتر: ") +
         QString::number(repeats);
}

QString HeadStatement(const QString &person, const QString &code) {
  return QStringLiteral("اینجانب ") + person + QStringLiteral(" به عنوان سردفتر دفتر شماره ") +
         code + QStringLiteral(" صحت اطلاعات فوق را تأیید می نمایم.");
}
