#include "packages/BookInfoDocument.h"

#include "catalogue/TdmNotary.h"
#include "core/BookKey.h"
#include "core/FileWriting.h"
#include "core/QuillonError.h"
#include "core/RC4.h"
#include "packages/BookInfoJson.h"
#include "packages/MyEncDec.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
const QString kSectionMark = QStringLiteral("&&&");

QString OfficeLine(TdmNotary &dm, const QString &code) {
  const std::optional<TOffice> office = dm.FindOffice(code);
  if (!office)
    throw QuillonError(
        QStringLiteral("دفترخانه با کد %1 در فایل اطلاعات برنامه تعریف نشده است!").arg(code));
  QStringList fields{office->code, office->nin, office->person_name,
                     QString::number(office->book_count)};
  if (!office->notary_name.trimmed().isEmpty())
    fields.append(office->notary_name.trimmed());
  return fields.join(QLatin1Char(','));
}

// Used for catalogue rows and decrypted lines alike, so both are matched as text: "7" and "07" are
// different rows.
bool IsRow(const QString &page_number, const QString &row_duplicated, const QString &number,
           const QString &duplicated) {
  return page_number == number && row_duplicated == duplicated;
}

// Each row is encrypted by itself, which lets ReplaceBookInfoPage exchange one line and leave its
// neighbours alone.
void AppendSection(QStringList &lines, const TRC4 &rc4, const TTableRows &table) {
  for (qsizetype row = 0; row < table.rows.size(); ++row)
    lines.append(QString::fromLatin1(rc4.Encrypt(JsonRowObject(table, row))));
}
} // namespace

QStringList GetBookInfoAsJSON(TdmNotary &dm, const TBookKey &book) {
  TRC4 rc4;
  rc4.SetKey(dm.keys().BookInfoKey);
  QStringList lines;
  lines.append(ScrambleText(OfficeLine(dm, book.code), dm.keys().OfficeLineKey, dm.keys()));
  for (const TBookTable table : {TBookTable::Booklet, TBookTable::Page, TBookTable::MissedRows}) {
    // Written even when the table has no rows, since readers know a section only by the number of
    // marks before it.
    lines.append(kSectionMark);
    AppendSection(lines, rc4, dm.ReadBookTable(table, book));
  }
  return lines;
}

void SaveBookInfoDocument(const QStringList &lines, const QString &fileName) {
  QByteArray data;
  for (const QString &line : lines)
    data += line.toLatin1() + "\r\n";
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    throw QuillonError(file.errorString());
  // Throwing before the commit drops the temporary file, and whatever stood under fileName stays.
  if (!WriteAll(file, data.constData(), data.size()))
    throw QuillonError(file.errorString());
  QString error;
  if (!CommitDurably(file, &error))
    throw QuillonError(error);
}

QString WriteBookInfoDocument(TdmNotary &dm, const QString &bookFolder, const TBookKey &book) {
  const QStringList lines = GetBookInfoAsJSON(dm, book);
  const QString fileName = QDir(bookFolder).filePath(book.DocumentFileName());
  SaveBookInfoDocument(lines, fileName);
  return fileName;
}

QStringList ReplaceBookInfoPage(TdmNotary &dm, const QStringList &lines, const TPageKey &page) {
  TRC4 rc4;
  rc4.SetKey(dm.keys().BookInfoKey);
  const TTableRows table = dm.ReadBookTable(TBookTable::Page, page.book);
  const qsizetype numberColumn = table.columns.indexOf(QStringLiteral("page_number"));
  const qsizetype markColumn = table.columns.indexOf(QStringLiteral("row_duplicated"));
  QString newLine;
  for (qsizetype r = 0; r < table.rows.size() && numberColumn >= 0 && markColumn >= 0; ++r)
    if (IsRow(table.rows[r].value(numberColumn).toString(),
              table.rows[r].value(markColumn).toString(), page.row, page.rowDuplicate))
      newLine = QString::fromLatin1(rc4.Encrypt(JsonRowObject(table, r)));
  if (newLine.isEmpty())
    throw QuillonError(QStringLiteral("ردیف %1%2 در فایل اطلاعات برنامه ثبت نشده است")
                           .arg(page.row, page.rowDuplicate));

  // The PAGE section is the one after the second "&&&" line.
  QStringList result = lines;
  int section = 0;
  for (QString &line : result) {
    if (line.trimmed() == kSectionMark) {
      ++section;
      continue;
    }
    if (section != 2)
      continue;
    const QJsonObject object = QJsonDocument::fromJson(rc4.Decrypt(line.toLatin1())).object();
    // A null row duplicate mark reads as an empty one.
    if (IsRow(object.value(QStringLiteral("page_number")).toString(),
              object.value(QStringLiteral("row_duplicated")).toString(), page.row,
              page.rowDuplicate)) {
      line = newLine;
      return result;
    }
  }
  throw QuillonError(QStringLiteral("فایل مشخصات دفتر سطری برای ردیف %1%2 ندارد")
                         .arg(page.row, page.rowDuplicate));
}
