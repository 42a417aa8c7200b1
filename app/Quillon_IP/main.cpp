#include "import/ImageProcessorRange.h"
#include "import/PageWork.h"

#include "core/AppPaths.h"
#include "imaging/PageBudget.h"
#include "imaging/TImPro.h"

#include "core/DataFolder.h"
#include "core/Keys.h"
#include "core/QuillonError.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

// Quillon_IP <range> <temporary folder> <national id and office code> <text position>
//           [<run token>]
// Processes the pages of one range of a new book for the application, which reads the
// result from the exchange files in the temporary folder. Each page may use the page
// memory budget of "config.ini" in the data folder.
namespace {
int Run(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  // The hidden text key (keys.ini) and the page memory budget (config.ini) live in the
  // data folder the application uses; the processor never creates that folder.
  const QString appDir = QCoreApplication::applicationDirPath();
  const QString dataDir = ChooseDataFolder(appDir, UserDataFolder());
  if (const QString refusal = TKeys::FileRefusal(dataDir); !refusal.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(refusal));
    return ipNoResult;
  }
  const TKeys keys = TKeys::LoadFrom(dataDir);
  TImageProcessorArgs args;
  QString error;
  if (!ParseImageProcessorArgs(app.arguments().mid(1), args, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return ipNoResult;
  }
  TImPro engine = BatchImageEngine(args.textPosition);
  engine.pageMemoryBudget = ReadPageMemoryBudget(TAppPaths::For(appDir, dataDir).INI_FN);
  return ProcessRange(args, [&engine, &keys](TBookInfo &record, const QString &source,
                                             const QString &target, const QByteArray &hiddenText) {
    ApplyPageWork(engine, record, source, target, hiddenText, keys);
  });
}
} // namespace

int main(int argc, char **argv) {
  // The application learns of a range without a result from its missing ".res".
  try {
    return Run(argc, argv);
  } catch (...) {
    std::fprintf(stderr, "%s\n", qPrintable(EscapedErrorText(std::current_exception())));
    return ipNoResult;
  }
}
