// Page decoding as the image processor does it: the whole page work of batch
// processing (decode JPEG, PNG, TIFF or BMP, read EXIF, turn, measure, crop,
// write the archived JPEG with its hidden text) on one source file.
#include "FuzzSupport.h"

#include "core/Keys.h"
#include "core/QuillonError.h"
#include "imaging/TImPro.h"
#include "import/PageWork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartFuzzing();
  const QString source = WriteScratchFile(QStringLiteral("page"), Bytes(data, size));
  const QString target = ScratchPath(QStringLiteral("page.jpg"));
  // Every text position takes its own blur samples; the size picks one.
  const TImPro engine = BatchImageEngine(static_cast<int>(size % 3));
  static const TKeys keys = TKeys::Defaults();
  TBookInfo record;
  try {
    ApplyPageWork(engine, record, source, target, QByteArrayLiteral("00123456790012300450N001"),
                  keys);
  } catch (const QuillonError &) {
  }
  return 0;
}
