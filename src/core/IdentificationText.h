#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QDate;
struct TBookInfo;
struct TPageKey;

// The identification text hidden in every archived page: national ID (ten
// digits), office code (5), book number (4), book type (1), the book's
// duplicate mark ("M" or nothing), row number (3) and an eight-digit date. Two
// forms are the system's own: batch processing leaves the book's mark out and
// writes the import date; a replacement writes the mark and the day of the
// replacement. The text is composed and taken apart here only.
struct TIdentificationText {
  QString nin;
  QString code;
  QString bookNumber;
  QString bookType;
  QString bookDuplicate;
  QString row;
  QString date;

  // How every text begins: the national ID padded to ten digits, then the office
  // code. Rows typed without the leading zeros exist. The image processor is
  // given this prefix on its command line.
  static QString OfficePrefix(const QString &nin, const QString &code);
  // The office code of an office prefix.
  static QString CodeOfPrefix(const QString &officePrefix);

  // The batch's text of a page record, after an office prefix.
  static TIdentificationText OfBatch(const QString &officePrefix, const TBookInfo &record);
  // A replacement's text of a page on day, after an office prefix.
  static TIdentificationText OfReplacement(const QString &officePrefix, const TPageKey &page,
                                           const QDate &day);

  // The parts joined without separators.
  QString Text() const;
  // The text as it is stamped: UTF-8, ASCII for every text of the system.
  QByteArray Bytes() const { return Text().toUtf8(); }

  // A text of 31 characters, or of 32 with "M" after the type, taken apart by
  // position; nothing for any other text. The characters are not judged.
  static std::optional<TIdentificationText> Parse(const QString &text);
};
