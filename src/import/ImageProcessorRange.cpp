#include "import/ImageProcessorRange.h"

#include "core/FileHelper.h"
#include "core/IdentificationText.h"
#include "core/KavoGlobal.h"
#include "core/QuillonError.h"
#include "import/BookHelper.h"
#include "import/ExchangeFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <exception>
#include <new>

bool ParseImageProcessorArgs(const QStringList &args, TImageProcessorArgs &parsed, QString *error) {
  const auto fail = [&](const QString &message) {
    if (error)
      *error = message;
    return false;
  };
  if (args.size() != 4 && args.size() != 5)
    return fail(QStringLiteral("usage: Quillon_IP <range> <temporary folder> "
                               "<national id and office code> <text position> [<run token>]"));
  bool isNumber = false;
  parsed.rangeNumber = args[0].toInt(&isNumber);
  if (!isNumber || parsed.rangeNumber < 1)
    return fail(QStringLiteral("range number %1 is not a positive number").arg(args[0]));
  parsed.tempFolder = args[1];
  if (!QDir(parsed.tempFolder).exists())
    return fail(QStringLiteral("folder %1 does not exist").arg(parsed.tempFolder));
  parsed.ninAndCode = args[2];
  // The code goes into every page's identification text, as the office list keeps it.
  if (!IsOfficeCode(TIdentificationText::CodeOfPrefix(parsed.ninAndCode)))
    return fail(QStringLiteral("%1 does not end in a five-digit office code").arg(args[2]));
  parsed.textPosition = args[3].toInt(&isNumber);
  if (!isNumber || parsed.textPosition < 0 || parsed.textPosition > 2)
    return fail(QStringLiteral("text position %1 is not 0, 1 or 2").arg(args[3]));
  parsed.runToken = args.size() == 5 ? args[4] : QString();
  if (args.size() == 5 && !IsRunToken(parsed.runToken))
    return fail(QStringLiteral("run token %1 is not 1 to 32 letters and digits").arg(args[4]));
  return true;
}

bool IsRunToken(const QString &token) {
  if (token.isEmpty() || token.size() > 32)
    return false;
  // The limit of 128 is needed because isLetterOrNumber also accepts letters and digits of other
  // scripts.
  return std::all_of(token.begin(), token.end(),
                     [](QChar c) { return c.unicode() < 128 && (c.isLetterOrNumber()); });
}

QString OutsideFolderReason(const QString &fileName) {
  return QStringLiteral("نام تصویر «%1» نام یک فایل نیست و تصویر پردازش شده آن بیرون از پوشه "
                        "موقت دفتر نوشته می شد")
      .arg(fileName);
}

ImageProcessorExit ProcessRange(const TImageProcessorArgs &args, const TPageWork &work) {
  const auto name = [&](const char *suffix) {
    return RangeFileName(args.tempFolder, args.rangeNumber, QLatin1String(suffix), args.runToken);
  };
  const QString binName = name(".bin");
  const QString resName = name(".res");
  const QString errName = name(".err");
  QFile::remove(errName);
  const auto giveUp = [&](const QString &reason) {
    try {
      WriteFailureList(errName, {{-1, QString(), reason}});
    } catch (const QuillonError &) {
    }
    return ipNoResult;
  };

  TPageList records;
  try {
    records = ReadExchangeFile(binName);
  } catch (const QuillonError &error) {
    return giveUp(error.message());
  }

  const QDir target(args.tempFolder);
  TPageFailureList failures;
  for (size_t i = 0; i < records.size(); ++i) {
    TBookInfo &record = records[i];
    const QString fileName = record.file_name.text();
    const QString source = SourceFileOf(record);
    // Work on a copy so that a page failing half-way leaves its input record intact.
    TBookInfo processed = record;
    // The processed page and its look files are named after the source, and only
    // ever written inside the book's temporary folder.
    if (!IsPlainFileName(fileName)) {
      failures.push_back({static_cast<int32_t>(i), fileName, OutsideFolderReason(fileName)});
      continue;
    }
    try {
      work(processed, source, target.filePath(fileName),
           TIdentificationText::OfBatch(args.ninAndCode, record).Bytes());
      record = processed;
    } catch (const QuillonError &error) {
      failures.push_back({static_cast<int32_t>(i), fileName, error.message()});
    } catch (const std::bad_alloc &) {
      failures.push_back({static_cast<int32_t>(i), fileName,
                          QStringLiteral("حافظه کافی نیست (not enough memory)")});
    } catch (const std::exception &error) {
      failures.push_back({static_cast<int32_t>(i), fileName, QString::fromLocal8Bit(error.what())});
    } catch (...) {
      failures.push_back(
          {static_cast<int32_t>(i), fileName, QStringLiteral("خطای نامشخص (unknown error)")});
    }
  }

  try {
    // The failure list goes first: the application reads it as soon as the ".res" exists.
    if (!failures.empty())
      WriteFailureList(errName, failures);
    WriteExchangeFile(resName, records.data(), records.size());
  } catch (const QuillonError &error) {
    return giveUp(error.message());
  }
  return failures.empty() ? ipAllProcessed : ipSomePagesFailed;
}
