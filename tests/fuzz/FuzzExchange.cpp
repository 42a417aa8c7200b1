// The exchange files of batch processing: the image processor reads a ".bin"
// and writes the ".res" and ".err" that the application reads back. The page
// work itself has its own target; here it fails every third page and fills in
// the others, so that both result files come in every shape.
#include "FuzzSupport.h"

#include "core/QuillonError.h"
#include "import/ExchangeFile.h"
#include "import/ImageProcessorRange.h"

#include <QFile>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartFuzzing();
  const QByteArray bytes = Bytes(data, size);
  TImageProcessorArgs args;
  args.rangeNumber = 1;
  args.tempFolder = ScratchPath(QString());
  args.ninAndCode = QStringLiteral("001234567900123");
  WriteScratchFile(QStringLiteral("01.bin"), bytes);
  const QString resName = ScratchPath(QStringLiteral("01.res"));
  const QString errName = ScratchPath(QStringLiteral("01.err"));
  QFile::remove(resName);
  int pages = 0;
  const ImageProcessorExit exit =
      ProcessRange(args, [&pages](TBookInfo &record, const QString &source, const QString &target,
                                  const QByteArray &hiddenText) {
        if (++pages % 3 == 0)
          throw QuillonError(source + QLatin1Char('\t') + target + QLatin1Char('\n') +
                             QString::fromLatin1(hiddenText.toHex()));
        record.CameraModel.setText(source + target);
        record.width = static_cast<int32_t>(hiddenText.size());
      });
  // The application's side: the result, then the failures.
  if (QFile::exists(resName)) {
    if (exit == ipNoResult)
      std::abort();
    try {
      const TPageList records = ReadExchangeFile(resName);
      for (const TBookInfo &record : records)
        (void)record.file_name.text();
    } catch (const QuillonError &) {
      std::abort(); // a ".res" the image processor wrote must read back
    }
  }
  for (const TPageFailure &failure : ReadFailureList(errName))
    (void)failure.reason.size();
  // Any bytes at all may stand in a ".res" or an ".err".
  WriteScratchFile(QStringLiteral("02.res"), bytes);
  try {
    ReadExchangeFile(ScratchPath(QStringLiteral("02.res")));
  } catch (const QuillonError &) {
  }
  WriteScratchFile(QStringLiteral("02.err"), bytes);
  ReadFailureList(ScratchPath(QStringLiteral("02.err")));
  return 0;
}
