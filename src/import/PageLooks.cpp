#include "import/PageLooks.h"

#include "core/FileHelper.h"
#include "core/QuillonError.h"
#include "imaging/ByteBuffer.h"
#include "imaging/CodecError.h"
#include "imaging/JpegWriter.h"
#include "imaging/PageFingerprint.h"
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

namespace {
// The extensions of the images a book is imported from; a processed page keeps its
// source's name.
bool IsImageName(const QString &name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0)
    return false;
  const QString ext = name.mid(dot + 1);
  for (const char *image : {"jpg", "jpeg", "png", "bmp", "tif", "tiff"})
    if (ext.compare(QLatin1String(image), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

QByteArray FirstBytes(const QString &fileName, qint64 count) {
  QFile file(fileName);
  return OpenRegularFile(file, nullptr) ? file.read(count) : QByteArray();
}
} // namespace

bool IsPageLookFile(const QString &folder, const QString &name) {
  const QString path = QDir(folder).filePath(name);
  const QString fingerprint = FingerprintFileName(QString());
  const QString thumbnail = ThumbnailFileName(QString());
  if (name.endsWith(fingerprint) && IsImageName(name.chopped(fingerprint.size()))) {
    const QByteArray bytes = FirstBytes(path, 4096);
    return FingerprintDistance(bytes, bytes) >= 0;
  }
  if (name.endsWith(thumbnail) && IsImageName(name.chopped(thumbnail.size())))
    return FirstBytes(path, 3) == QByteArray("\xFF\xD8\xFF");
  return false;
}

void RemovePageLooks(const QString &folder) {
  QDir dir(folder);
  for (const QString &name :
       dir.entryList({QStringLiteral("*.fingerprint"), QStringLiteral("*.thumb")},
                     QDir::Files | QDir::Hidden))
    if (IsPageLookFile(folder, name))
      dir.remove(name);
}
