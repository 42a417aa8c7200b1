#include "import/PageLooks.h"

#include "core/FileHelper.h"
#include "core/QuillonError.h"
#include "imaging/ByteBuffer.h"
#include "imaging/CodecError.h"
#include "imaging/JpegWriter.h"
#include "imaging/ProcessResult.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
void WriteWhole(const QString &fileName, const char *data, qint64 size) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(data, size) != size || !file.commit())
    throw QuillonError(QStringLiteral("فایل %1 نوشته نشد (%2)")
                           .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}
} // namespace

QString FingerprintFileName(const QString &processedPage) {
  return processedPage + QStringLiteral(".fingerprint");
}

QString ThumbnailFileName(const QString &processedPage) {
  return processedPage + QStringLiteral(".thumb");
}

void WritePageLooks(const QString &processedPage, const TProcessResult &result) {
  if (!result.Fingerprint.isEmpty())
    WriteWhole(FingerprintFileName(processedPage), result.Fingerprint.constData(),
               result.Fingerprint.size());
  if (result.Thumbnail.width > 0 && result.Thumbnail.height > 0) {
    TByteBuffer jpeg;
    TJpegSettings settings;
    settings.quality = 80;
    size_t size = 0;
    try {
      size = EncodeJpeg(result.Thumbnail.view(), settings, jpeg);
    } catch (const TCodecError &e) {
      throw QuillonError(
          QStringLiteral("تصویر کوچک %1 ساخته نشد (%2)")
              .arg(QDir::toNativeSeparators(processedPage), QString::fromUtf8(e.what())));
    }
    WriteWhole(ThumbnailFileName(processedPage), reinterpret_cast<const char *>(jpeg.data()),
               qint64(size));
  }
}

QByteArray ReadPageFingerprint(const QString &processedPage) {
  QFile file(FingerprintFileName(processedPage));
  // A work file that is a FIFO or a device is no fingerprint; it is never waited on.
  if (!OpenRegularFile(file, nullptr))
    return {};
  return file.read(4096);
}

void RemovePageLooks(const QString &folder) {
  QDir dir(folder);
  for (const QString &name :
       dir.entryList({QStringLiteral("*.fingerprint"), QStringLiteral("*.thumb")}, QDir::Files))
    dir.remove(name);
}
