/*
 * Builds a made-up register book and records it through the import classes. RecordSampleBook is
 * the full path: drawn photographs go to a folder, the import scans them into page records,
 * FakeProcessing adds files and measurements to those records, and the recorder stores them.
 * SamplePage supplies the picture at both the photograph and the processed stage. Steps that can
 * fail return false with the reason in *error, and the first failure ends the run, leaving files
 * already written in place.
 */
#include "SampleOffice.h"

#include "catalogue/TdmNotary.h"
#include "imaging/ProcessResult.h"
#include "imaging/QualityRules.h"
#include "import/ImportPrompts.h"
#include "import/PageLooks.h"
#include "import/TBookImport.h"
#include "import/TBookRecorder.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>

namespace {

// What the processed page of a photograph of this width would measure. The
// processed files themselves are a quarter of that, which nobody sees in a picture.
constexpr int kReportedWidth = 5200;
constexpr int kReportedHeight = 3466;
constexpr int kProcessedWidth = 1300;
constexpr int kProcessedHeight = 866;
constexpr int kThumbnailWidth = 160;

// Both pages of a spread share one random generator, so the number of values drawn here decides
// what the next page looks like. All measures derive from page: one 412 by 525 gets a margin of
// 25, a ruled area 362 by 463 and rows 38 high.
void DrawSpreadPage(QPainter &painter, const QRect &page, QRandomGenerator &random) {
  painter.fillRect(page, QColor(246, 240, 222));
  const int margin = page.width() / 16;
  const QRect ruled = page.adjusted(margin, margin * 3 / 2, -margin, -margin);
  painter.setPen(QPen(QColor(150, 120, 90), 1));
  painter.drawRect(ruled);
  const int rows = 12;
  const int rowHeight = ruled.height() / rows;
  const int numberColumn = ruled.right() - ruled.width() / 10;
  painter.drawLine(numberColumn, ruled.top(), numberColumn, ruled.bottom());
  for (int r = 1; r < rows; ++r)
    painter.drawLine(ruled.left(), ruled.top() + r * rowHeight, ruled.right(),
                     ruled.top() + r * rowHeight);
  // Lines of writing, right to left, in blue ink; some rows are left empty.
  const QColor ink(35, 50, 120);
  for (int r = 0; r < rows; ++r) {
    // About one row in five is skipped.
    if (random.bounded(5) == 0)
      continue;
    const int y = ruled.top() + r * rowHeight + rowHeight / 2;
    int x = numberColumn - 8;
    const int end = ruled.left() + random.bounded(ruled.width() / 3);
    // Each pass moves x left by at least 20 pixels, the shortest word plus the smallest gap, so
    // the loop ends.
    while (x > end) {
      const int word = 12 + random.bounded(40);
      painter.fillRect(x - word, y - 2, word, 4 + random.bounded(3), ink);
      x -= word + 8 + random.bounded(6);
    }
  }
}

} // namespace

QImage SamplePage(int seed, int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(QColor(60, 58, 64)); // the copy stand around the book
  // The picture depends only on the seed and the size, so a repeated run draws the same strokes.
  QRandomGenerator random(static_cast<quint32>(seed) + 17u);
  QPainter painter(&image);
  // The book keeps a 24th of the width and a 16th of the height free on each side: at 900 by 600
  // it starts at (37, 37) and measures 825 by 525.
  const QRect book(width / 24, height / 16, width - width / 12, height - height / 8);
  const QRect right(book.center().x(), book.top(), book.right() - book.center().x(), book.height());
  const QRect left(book.left(), book.top(), book.center().x() - book.left(), book.height());
  DrawSpreadPage(painter, right, random);
  DrawSpreadPage(painter, left, random);
  painter.setPen(QPen(QColor(120, 100, 80), 3));
  painter.drawLine(book.center().x(), book.top(), book.center().x(), book.bottom());
  // A round seal on the left page.
  painter.setPen(QPen(QColor(120, 60, 150), 4));
  const int seal = book.height() / 6;
  painter.drawEllipse(QPoint(left.left() + left.width() / 3, left.bottom() - seal), seal / 2,
                      seal / 2);
  // The painter has to let go of the image before it is returned; its destructor would run only
  // after the return value is made.
  painter.end();
  return image;
}

// Photograph i is drawn from seed firstSeed + i, counting from 1. An existing folder is accepted,
// and a count of 0 just makes the folder.
bool WriteSamplePhotos(const QString &folder, int count, int firstSeed, QString *error) {
  if (!QDir().mkpath(folder)) {
    *error = QStringLiteral("cannot make ") + folder;
    return false;
  }
  for (int i = 1; i <= count; ++i) {
    const QString file =
        QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    if (!SamplePage(firstSeed + i, 900, 600).save(file, "JPG", 85)) {
      *error = QStringLiteral("cannot write ") + file;
      return false;
    }
  }
  return true;
}

// Changes the records in place, so after a failure the pages before the failing one are already
// filled in. Each page's file_name must be set beforehand, as it names the output file.
bool FakeProcessing(TPageList &pages, const QString &tempFolder, QString *error) {
  if (!QDir().mkpath(tempFolder)) {
    *error = QStringLiteral("cannot make ") + tempFolder;
    return false;
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    TBookInfo &page = pages[i];
    const QString processed = QDir(tempFolder).filePath(page.file_name.text());
    const QImage image =
        SamplePage(static_cast<int>(i) + page.file_name_digit, kProcessedWidth, kProcessedHeight);
    // The thumbnail is attempted only once the page itself is saved; 1300 by 866 shrinks to 160 by
    // about 107.
    if (!image.save(processed, "JPG", 80) ||
        !image.scaledToWidth(kThumbnailWidth, Qt::SmoothTransformation)
             .save(ThumbnailFileName(processed), "JPG", 80)) {
      *error = QStringLiteral("cannot write ") + processed;
      return false;
    }
    page.width = kReportedWidth;
    page.height = kReportedHeight;
    page.color_depth = cdColor;
    // Read from disk, so it has to come after the save above.
    page.size_1 = QFileInfo(processed).size();
    // 5200 / 27.559 gives about 188.7.
    page.dpi = kReportedWidth / 27.559055118110236;
    page.is_cropped = 1;
    page.sizeIsOk = 1;
    page.colorIsOk = 1;
    page.lightStatus = lsGreen;
    page.blurStatus = bsGreen;
    // One page a little dark, so that the pictures show the yellow mark too.
    if (i == 2)
      page.lightStatus = lsYellow;
    // Follows the override above, so the third page gets 2 and the others 1; a book of fewer than
    // three pages has no 2.
    page.status = page.lightStatus == lsGreen ? 1 : 2;
    page.quality_status = page.status;
  }
  return true;
}

namespace {
// The import's questions outside a window: nothing is left over in a fresh
// folder, so any question is an error.
class TQuietPrompts : public TImportPrompts {
public:
  void Info(const QString &message) override { last = message; }
  // Answers no to every question and keeps its text, which RecordSampleBook puts into its error
  // when the scan fails.
  bool Confirm(TImportQuestion, const QString &text) override {
    last = text;
    return false;
  }
  QString last;
};
} // namespace

bool RecordSampleBook(TdmNotary &dm, const TSampleOffice &office, const QString &bookNo,
                      const QString &photoFolder, int count, QString *error) {
  // Book 12 starts from seed 1200 and its photographs use 1201 onwards, so numbered books of up to
  // 100 photographs share no seeds.
  if (!WriteSamplePhotos(photoFolder, count, bookNo.toInt() * 100, error))
    return false;
  TOffice importOffice;
  importOffice.code = office.code;
  importOffice.save_path = office.archive;
  importOffice.nin = office.nin;
  TBookImport import(dm, importOffice);
  const TBookKey key{office.code, bookNo, QStringLiteral("N"), QString()};
  TQuietPrompts prompts;
  TScanResult scan;
  if (!import.ScanFolder(photoFolder, key, true, false, {}, prompts, scan)) {
    *error = QStringLiteral("scan of ") + photoFolder + QStringLiteral(": ") + prompts.last;
    return false;
  }
  // Belongs between scan and recording: it needs the records the scan filled, and the recorder is
  // then given them with their measurements. The temp folder comes from the same key as the scan.
  if (!FakeProcessing(scan.pages, key.TempFolderPath(office.archive), error))
    return false;
  const TRecordResult recorded = TBookRecorder(dm, importOffice).Record(scan.pages, {}, prompts);
  if (!recorded.ok) {
    *error = QStringLiteral("recording book ") + bookNo + QStringLiteral(": ") + recorded.message;
    return false;
  }
  return true;
}
