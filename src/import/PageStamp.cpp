#include "import/PageStamp.h"

#include "core/BookInfo.h"
#include "core/FileWriting.h"
#include "core/IdentificationText.h"
#include "core/Keys.h"
#include "core/PartFiles.h"
#include "core/RC4.h"
#include "imaging/CodecError.h"
#include "imaging/HiddenTextStamp.h"

#include <QDir>
#include <QFile>

namespace {

// Far more than the segments before the image data take: the EXIF segment holds at most
// 64 KiB, the tables a few more.
constexpr qint64 kHeadBytes = qint64(256) * 1024;

QString Refusal(const QString &page, const QString &cause) {
  return QStringLiteral("متن شناسایی تصویر «%1» با ردیف آن هماهنگ نمی شود.\r(%2)")
      .arg(QDir::toNativeSeparators(page), cause);
}

bool AllDigits(const QString &text) {
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return false;
  return !text.isEmpty();
}

} // namespace

bool StampPageForRow(const QString &processedPage, const QString &officePrefix,
                     const TBookInfo &record, const TKeys &keys,
                     const OsUtils::TDurableSteps &steps, TPageStamp *stamp, QString *error) {
  const auto fail = [&](const QString &cause) {
    if (error)
      *error = Refusal(processedPage, cause);
    return false;
  };
  QFile file(processedPage);
  if (!file.open(QIODevice::ReadOnly))
    return fail(file.errorString());
  // The text lies in the segments before the image data; the rest of the page is read
  // only when it has to be written again.
  QByteArray jpeg = file.read(kHeadBytes);
  const qint64 pageSize = file.size();

  TRC4 rc4;
  if (!rc4.SetKey(keys.HiddenTextKey))
    return fail(QStringLiteral("کلید متن شناسایی قابل استفاده نیست"));
  TIdentificationText wanted = TIdentificationText::OfBatch(officePrefix, record);
  try {
    std::optional<QByteArray> current;
    try {
      current = StampOfJpeg(jpeg);
    } catch (const TCodecError &) {
      if (jpeg.size() == pageSize)
        throw;
      jpeg += file.readAll();
      current = StampOfJpeg(jpeg);
    }
    const QString carried = current ? QString::fromLatin1(rc4.Decrypt(*current)) : QString();
    if (const auto parts = TIdentificationText::Parse(carried)) {
      if (AllDigits(parts->date))
        wanted.date = parts->date;
      if (!parts->bookDuplicate.isEmpty() && parts->bookDuplicate == record.book_duplicated.text())
        wanted.bookDuplicate = parts->bookDuplicate;
    }
    stamp->size = pageSize;
    stamp->rewritten = carried != wanted.Text();
    if (!stamp->rewritten)
      return true;
    jpeg += file.readAll();
    if (jpeg.size() != pageSize)
      return fail(file.errorString());

    const QByteArray stamped = JpegWithStamp(jpeg, rc4.Encrypt(wanted.Bytes()));
    const QString part = UnusedPartName(processedPage);
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
      return fail(out.errorString());
    if (!WriteAll(out, stamped.constData(), stamped.size())) {
      const QString cause = out.errorString();
      out.close();
      QFile::remove(part);
      return fail(cause);
    }
    out.close();
    QString cause;
    if (!steps.PutInPlace(part, processedPage, &cause, OsUtils::TDurableSteps::Existing::Replace)) {
      QFile::remove(part);
      return fail(cause);
    }
    stamp->size = stamped.size();
    return true;
  } catch (const TCodecError &codec) {
    return fail(QStringLiteral("فایل JPEG معتبر نیست: ") + QString::fromLocal8Bit(codec.what()));
  }
}
