#include "import/ExchangeFile.h"

#include "core/FileHelper.h"
#include "core/FileWriting.h"
#include "core/KavoGlobal.h"
#include "core/QuillonError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstring>
#include <limits>

QString RangeFileName(const QString &folder, int rangeNumber, const QString &suffix,
                      const QString &runToken) {
  // Range 3 with token "ab1" and suffix ".bin" gives "03-ab1.bin"; without a token it is "03.bin".
  QString name = LeadingZeros(QString::number(rangeNumber), 2);
  if (!runToken.isEmpty())
    name += QLatin1Char('-') + runToken;
  return QDir(folder).filePath(name + suffix);
}

namespace {

void Commit(QSaveFile &file, const QByteArray &data) {
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
      !WriteAll(file, data.constData(), data.size()) || !file.commit())
    throw QuillonError(
        QStringLiteral("فایل تبادل %1 نوشته نشد (%2)").arg(file.fileName(), file.errorString()));
}

// Tabs and line breaks separate the fields and lines of a failure list, so one inside a reason
// would break the entry apart when read back.
QString OneLine(QString text) {
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

} // namespace

void WriteExchangeFile(const QString &fileName, const TBookInfo *records, size_t count) {
  if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max() / sizeof(TBookInfo)))
    throw QuillonError(
        QStringLiteral("تعداد صفحات برای فایل تبادل %1 بیش از حد است").arg(fileName));
  const int32_t count32 = static_cast<int32_t>(count);
  QByteArray data(static_cast<qsizetype>(sizeof count32 + count * sizeof(TBookInfo)),
                  Qt::Uninitialized);
  std::memcpy(data.data(), &count32, sizeof count32);
  if (count > 0)
    std::memcpy(data.data() + sizeof count32, records, count * sizeof(TBookInfo));
  QSaveFile file(fileName);
  Commit(file, data);
}

namespace {
// Reads a whole exchange or failure file when it is a regular file of at most maxSize
// bytes: a FIFO or a device under its name is refused at once instead of blocking or
// being read without end. False with the reason in *error.
bool ReadSmallRegularFile(const QString &fileName, qint64 maxSize, QByteArray &data,
                          QString *error) {
  QFile file(fileName);
  if (!OpenRegularFile(file, error))
    return false;
  const qint64 size = file.size();
  if (size > maxSize) {
    *error = QStringLiteral("%1: %2 بایت، بیش از آنچه یک فایل تبادل دارد")
                 .arg(QDir::toNativeSeparators(fileName))
                 .arg(size);
    return false;
  }
  data = file.read(size);
  if (data.size() != size) {
    *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString());
    return false;
  }
  return true;
}

} // namespace

TPageList ReadExchangeFile(const QString &fileName) {
  QByteArray data;
  QString error;
  if (!ReadSmallRegularFile(fileName, sizeof(int32_t) + kMaxExchangeRecords * sizeof(TBookInfo),
                            data, &error))
    throw QuillonError(QStringLiteral("فایل تبادل %1 خوانده نشد (%2)").arg(fileName, error));
  int32_t count = -1;
  if (data.size() >= static_cast<qsizetype>(sizeof count))
    std::memcpy(&count, data.constData(), sizeof count);
  if (count < 0 ||
      data.size() != static_cast<qsizetype>(sizeof count + size_t(count) * sizeof(TBookInfo)))
    throw QuillonError(QStringLiteral("فایل تبادل %1 کامل نیست").arg(fileName));
  TPageList records(static_cast<size_t>(count));
  if (count > 0)
    std::memcpy(records.data(), data.constData() + sizeof count,
                records.size() * sizeof(TBookInfo));
  return records;
}

void WriteFailureList(const QString &fileName, const TPageFailureList &failures) {
  QByteArray data;
  for (const TPageFailure &failure : failures)
    data += (QString::number(failure.position) + QLatin1Char('\t') + OneLine(failure.fileName) +
             QLatin1Char('\t') + OneLine(failure.reason) + QLatin1Char('\n'))
                .toUtf8();
  QSaveFile file(fileName);
  Commit(file, data);
}

TPageFailureList ReadFailureList(const QString &fileName) {
  TPageFailureList failures;
  QByteArray data;
  QString error;
  if (!QFileInfo::exists(fileName))
    return failures;
  if (!ReadSmallRegularFile(fileName, kMaxFailureListSize, data, &error)) {
    failures.push_back({-1, QString(), error});
    return failures;
  }
  const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString &line : lines) {
    const QStringList parts = line.split(QLatin1Char('\t'));
    TPageFailure failure;
    bool isNumber = false;
    failure.position = parts.value(0).toInt(&isNumber);
    if (!isNumber)
      failure.position = -1;
    failure.fileName = parts.value(1);
    failure.reason = parts.mid(2).join(QLatin1Char(' '));
    failures.push_back(failure);
  }
  return failures;
}
