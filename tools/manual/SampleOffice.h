#pragma once

#include "import/BookHelper.h"

#include <QImage>
#include <QString>

class TdmNotary;

// The made-up office whose books the manual's pictures show. Names and numbers
// belong to nobody: the national ID only passes the check digit.
struct TSampleOffice {
  QString code = QStringLiteral("00247");
  QString name = QStringLiteral("دفترخانه نمونه شماره ۲۴۷");
  QString nin = QStringLiteral("0012345679");
  QString person = QStringLiteral("سارا آزمون");
  int bookCount = 40;
  QString archive; // the office's archive folder
};

// A photographed spread of a register book: two ruled pages with rows of
// handwriting-like strokes, different for every seed.
QImage SamplePage(int seed, int width, int height);

// Writes count photographs IMG_0001.jpg, ... into folder, as a camera would name them.
bool WriteSamplePhotos(const QString &folder, int count, int firstSeed, QString *error);

// Stands in for the image processor: writes a processed page and its thumbnail for
// every record into tempFolder and fills in the measurements the processor would
// report for a photograph wide enough and in colour. Real processing of pages of
// that width takes seconds each, too long for a step of the build.
bool FakeProcessing(TPageList &pages, const QString &tempFolder, QString *error);

// Records a whole book of the office from count fresh photographs through the
// import's own scan and recorder, as the import dialog would.
bool RecordSampleBook(TdmNotary &dm, const TSampleOffice &office, const QString &bookNo,
                      const QString &photoFolder, int count, QString *error);
