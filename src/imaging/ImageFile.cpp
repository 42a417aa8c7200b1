#include "imaging/ImageFile.h"

#include "core/FileHelper.h"
#include "core/NativeNames.h"
#include "core/QuillonError.h"
#include "imaging/ByteBuffer.h"
#include "imaging/CodecError.h"
#include "imaging/ImageDecoders.h"
#include "imaging/PageWriter.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>

QString ImageReadError(const QString &fileName, TImageFault fault, const QString &reason) {
  QString sentence;
  switch (fault) {
  case TImageFault::Unreadable: sentence = QStringLiteral("فایل تصویر «%1» خوانده نمی شود."); break;
  case TImageFault::Damaged:
    sentence = QStringLiteral("فایل تصویر «%1» آسیب دیده یا ناقص است.");
    break;
  case TImageFault::Unsupported:
    sentence = QStringLiteral("فایل «%1» از نوعی تصویر است که نرم افزار آن را پشتیبانی نمی کند.");
    break;
  case TImageFault::TooLarge:
    sentence =
        QStringLiteral("تصویر «%1» بزرگ تر از آن است که با حافظه مجاز برای یک صفحه پردازش شود.");
    break;
  case TImageFault::OutOfMemory:
    sentence = QStringLiteral("حافظه کافی برای پردازش تصویر «%1» وجود ندارد.");
    break;
  }
  return sentence.arg(QDir::toNativeSeparators(ShownName(fileName))) + QStringLiteral(" (") +
         reason + QLatin1Char(')');
}

QString ImageReadError(const QString &fileName, const TCodecError &error) {
  return ImageReadError(fileName, error.fault(), QString::fromStdString(error.what()));
}

size_t ReadWholeFile(const QString &fileName, TByteBuffer &buffer, size_t maxSize) {
  QFile file(fileName);
  QString error;
  if (!OpenRegularFile(file, &error))
    throw QuillonError(ImageReadError(fileName, TImageFault::Unreadable, error));
  const qint64 size = file.size();
  if (size < 0 || uint64_t(size) > maxSize)
    throw QuillonError(
        ImageReadError(fileName, TImageFault::TooLarge,
                       QStringLiteral("the file holds %1 bytes; the page memory budget is %2 MiB")
                           .arg(size)
                           .arg(maxSize >> 20)));
  uint8_t *data = buffer.Reserve(size_t(std::max<qint64>(size, 1)));
  qint64 done = 0;
  while (done < size) {
    const qint64 n = file.read(reinterpret_cast<char *>(data) + done, size - done);
    if (n <= 0)
      throw QuillonError(ImageReadError(fileName, TImageFault::Unreadable, file.errorString()));
    done += n;
  }
  buffer.MarkUsed(size_t(size));
  return size_t(size);
}

TRgbImage LoadImageFile(const QString &fileName, size_t memoryBudget) {
  TByteBuffer bytes, pageBuffer, band;
  const size_t size = ReadWholeFile(fileName, bytes, memoryBudget);
  TPageWriter writer(pageBuffer, band, false);
  writer.LimitMemory(memoryBudget);
  try {
    DecodeImage(bytes.data(), size, writer);
  } catch (const TCodecError &e) {
    throw QuillonError(ImageReadError(fileName, e));
  }
  const TRgbView page = writer.page();
  TRgbImage image(page.width, page.height);
  for (int y = 0; y < page.height; ++y)
    std::memcpy(image.row(y), page.row(y), size_t(page.width) * 3);
  return image;
}
