#pragma once

#include "core/BookInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// What one image-processor process is asked to do: its range number, the book's
// temporary folder, `NOTARY_NIN` followed by `NOTARY_CODE`, the text position and,
// optionally, the token of the batch run that names the exchange files.
struct TImageProcessorArgs {
  int rangeNumber = 0;
  QString tempFolder;
  QString ninAndCode;
  int textPosition = 0;
  QString runToken;
};

// A run token is short and made of ASCII letters and digits: it becomes part of file names.
bool IsRunToken(const QString &token);

// args without the program name.
bool ParseImageProcessorArgs(const QStringList &args, TImageProcessorArgs &parsed, QString *error);

// Completes record from the page at source, written as JPEG to target; throws on failure.
using TPageWork = std::function<void(TBookInfo &record, const QString &source,
                                     const QString &target, const QByteArray &hiddenText)>;

enum ImageProcessorExit {
  ipAllProcessed = 0,
  ipSomePagesFailed = 1, // the ".res" holds every record, the ".err" lists the failed ones
  ipNoResult = 2,        // no ".res"; the ".err" says why
};

// Why a record whose file name is not one plain file name (IsPlainFileName) is not
// processed: its processed page would be written outside the temporary folder.
QString OutsideFolderReason(const QString &fileName);

// Applies work to every record of the range's ".bin" in order, then writes the ".err"
// (when a page failed) and the ".res", each complete or not at all. A record whose file
// name would lead out of the temporary folder fails without work being called.
ImageProcessorExit ProcessRange(const TImageProcessorArgs &args, const TPageWork &work);
