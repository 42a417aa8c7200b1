#include "packages/PackageReading.h"

#include "core/FileHelper.h"
#include "core/Keys.h"
#include "packages/BookInfoReader.h"
#include "packages/MyEncDec.h"
#include "packages/PackagePassword.h"
#include "packages/TZipArchive.h"

#include <algorithm>

QStringList ListPackageFiles(const QString &folder) {
  TFileInfoList files;
  ListFiles(folder, QStringLiteral(".zip"), files);
  QStringList names;
  for (const TFileInfo &f : files)
    if (IsPackageFileName(f.name))
      names << f.name;
  std::sort(names.begin(), names.end());
  return names;
}

QString NoPackagesMessage() {
  return QStringLiteral("فولدر انتخاب شده حاوی فایل ارسال نیست!");
}

QString InvalidPackageLine(const QString &stem, int code) {
  QString line = QStringLiteral("فایل ") + stem + QStringLiteral(" معتبر نیست ");
  if (code > 0)
    line += QStringLiteral(" Code: ") + QString::number(code);
  return line;
}

QString PackageSuccessLine(const QString &stem) {
  return QStringLiteral("فایل ") + stem + QStringLiteral(" با موفقیت پردازش شد ");
}

bool ReadDocumentLines(const TZipArchive &zip, const QString &stem, QStringList &lines) {
  const int index = zip.FindFirst(stem + QStringLiteral("*.bookinfo"));
  if (index < 0)
    return false;
  lines = SplitBookInfoLines(zip.ReadEntry(index, kMaxDocumentSize));
  return true;
}

TEditedOffice ReadEditedOffice(const TZipArchive &zip) {
  TEditedOffice edited;
  const int index = zip.FindFirst(kEditInfoEntry);
  if (index < 0)
    return edited;
  return ParseEditedOffice(zip.ReadEntry(index, kMaxEditInfoSize));
}

TEditedOffice ParseEditedOffice(const QByteArray &bytes) {
  TEditedOffice edited;
  const QStringList lines = SplitBookInfoLines(bytes);
  if (lines.isEmpty())
    return edited;
  const QStringList parts =
      UnscrambleText(lines.first(), Keys().EditInfoKey).split(QLatin1Char('$'));
  if (parts.size() != 3)
    return edited;
  edited = {true, parts[0], parts[1], parts[2]};
  return edited;
}

QString EditInfoText(const QString &code, const QString &notaryName, const QString &personName) {
  return ScrambleText(code + QLatin1Char('$') + notaryName + QLatin1Char('$') + personName,
                      Keys().EditInfoKey);
}
