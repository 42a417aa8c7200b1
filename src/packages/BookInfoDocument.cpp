#include "packages/BookInfoDocument.h"

#include "catalogue/ArchiveLayout.h"
#include "catalogue/TdmNotary.h"
#include "core/FileWriting.h"
#include "core/QuillonError.h"
#include "core/RC4.h"
#include "packages/BookInfoJson.h"
#include "packages/MyEncDec.h"

#include <QDir>
#include <QSaveFile>

namespace {
const QString kSectionMark = QStringLiteral("&&&");

QString OfficeLine(TdmNotary &dm, const QString &code) {
  for (const TNotaryRow &office : dm.ListNotaries()) {
    if (office.code != code)
      continue;
    QStringList fields{office.code, office.nin, office.person_name,
                       QString::number(office.book_count)};
    if (!office.notary_name.trimmed().isEmpty())
      fields.append(office.notary_name.trimmed());
    return fields.join(QLatin1Char(','));
  }
  throw QuillonError(QStringLiteral("Office %1 is not in the catalogue").arg(code));
}

void AppendSection(QStringList &lines, const TRC4 &rc4, const TTableRows &table) {
  for (qsizetype row = 0; row < table.rows.size(); ++row)
    lines.append(QString::fromLatin1(rc4.Encrypt(JsonRowObject(table, row))));
}
} // namespace

QStringList GetBookInfoAsJSON(TdmNotary &dm, const QString &code, const QString &book_no,
                              const QString &book_type, const QString &book_duplicated) {
  TRC4 rc4;
  rc4.SetKey(dm.keys().BookInfoKey);
  QStringList lines;
  lines.append(ScrambleText(OfficeLine(dm, code), dm.keys().OfficeLineKey, dm.keys()));
  for (const TBookTable table : {TBookTable::Booklet, TBookTable::Page, TBookTable::MissedRows}) {
    lines.append(kSectionMark);
    AppendSection(lines, rc4, dm.ReadBookTable(table, code, book_no, book_type, book_duplicated));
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
  if (!WriteAll(file, data.constData(), data.size()))
    throw QuillonError(file.errorString());
  QString error;
  if (!CommitDurably(file, &error))
    throw QuillonError(error);
}

QString WriteBookInfoDocument(TdmNotary &dm, const QString &bookFolder, const QString &code,
                              const QString &book_no, const QString &book_type,
                              const QString &book_duplicated) {
  const QStringList lines = GetBookInfoAsJSON(dm, code, book_no, book_type, book_duplicated);
  const QString fileName =
      QDir(bookFolder).filePath(BookInfoFileName(code, book_no, book_type, book_duplicated));
  SaveBookInfoDocument(lines, fileName);
  return fileName;
}
