#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// A small book as the tests need it: its document lines (made here, with the
// document's keys, so that tests can also make them wrong on purpose), its
// page images and its package.
struct TFixtureBook {
  QString code = QStringLiteral("00123");
  QString nin = QStringLiteral("0012345679");
  QString person = QStringLiteral("علی رضایی");
  QString notaryName = QStringLiteral("دفترخانه یک");
  QString book_no = QStringLiteral("0045");
  QString book_type = QStringLiteral("N");
  QString book_duplicated;
  QStringList pages = {QStringLiteral("000"), QStringLiteral("001"), QStringLiteral("002")};
  QVector<int> quality = {1, 2, 3};
  int missed = 1;
  // Deliberate faults.
  int pageCountOverride = -1; // page_count of the BOOK object
  QString bookCodeOverride;   // notary_code of the BOOK object
  int pageLinesDropped = 0;   // PAGE lines left out at the end
  // Page rows and images as the deep check reads them. Stamped pages carry
  // the identification text of their row in XPSubject and the size of the row.
  bool stampPages = false;
  int pageWidth = 5200;
  int pageHeight = 3400;
  bool pageCropped = true;
  QString importDate = QStringLiteral("14050917");

  QString stem() const { return code + book_no + book_type + book_duplicated; }
  QString pageFile(int i) const {
    return code + book_no + book_type + pages[i] + QStringLiteral(".jpg");
  }
};

QStringList DocumentLines(const TFixtureBook &book);
QByteArray DocumentBytes(const TFixtureBook &book);
QByteArray SmallJpeg(int seed);
// A JPEG of width x height whose XPSubject holds plainText encrypted as the
// image processor writes it.
QByteArray StampedJpeg(int width, int height, const QByteArray &plainText, int seed = 0);
// The batch form of the identification text of page i of book.
QByteArray BatchHiddenText(const TFixtureBook &book, int i);
// The image of page i: stamped when the book asks for it, else SmallJpeg(i).
QByteArray PageJpeg(const TFixtureBook &book, int i);
// A book of stamped 64 x 48 pages, uncropped, as the deep check wants them.
TFixtureBook DeepBook(const QString &bookNo);
// The content of an "edit_info.txt" entry holding text.
QByteArray ScrambleForTest(const QString &text);

// Writes officeFolder/code/<book> with the page images and the document;
// returns the book folder.
QString WriteBookFolder(const QString &officeFolder, const TFixtureBook &book);

// Builds the package of book into folder; returns its file name.
QString WritePackage(const QString &folder, const TFixtureBook &book);
QByteArray PasswordOf(const TFixtureBook &book);
QByteArray PasswordOfStem(const QString &stem);

// The entries of a book's package in package order: page images, document.
using TEntries = QVector<QPair<QString, QByteArray>>;
TEntries PackageEntries(const TFixtureBook &book);
// Writes a package from entries as the builder would.
void WriteZip(const QString &zipFile, const QByteArray &password, const TEntries &entries);

struct TToolResult {
  int code = -1;
  QString out;
};
TToolResult RunTool(const QString &program, const QStringList &args);
// Entry names as Info-ZIP's unzip lists them with the password.
QStringList UnzipNames(const QString &zipFile, const QByteArray &password);
