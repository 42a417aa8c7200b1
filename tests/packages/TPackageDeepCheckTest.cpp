/*
 * Builds small encrypted packages, some with one deliberate fault, and checks what the deep check
 * of their pages reports. The helpers swap page 1, cut or damage data, or write an image that
 * needs much memory to decode. Most tests go through TPackageVerifier with a deep check set, which
 * adds its failures to the verdict of each package; the memory test calls the deep check itself.
 * Further tests cover a damaged document, cancelling, and a plain run that leaves page contents
 * alone.
 */
#include "PackageFixtures.h"

#include "core/Keys.h"
#include "packages/PackageReading.h"
#include "packages/TPackageDeepCheck.h"
#include "packages/TPackageVerifier.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Writes the package of book with page 1 given other bytes under another name.
void WriteWithPage1(const QString &folder, const TFixtureBook &book, const QByteArray &page,
                    const QString &name = QString()) {
  // The entries hold the pages in order and the document last, so index 1 is the page whose file
  // name ends in 001. The other entries keep their right contents, and only this page can cause a
  // fault.
  TEntries entries = PackageEntries(book);
  entries[1].second = page;
  if (!name.isEmpty())
    entries[1].first = name;
  WriteZip(folder + '/' + book.stem() + ".zip", PasswordOf(book), entries);
}

QByteArray PlainJpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 40);
  return bytes;
}

// Changes one byte of an entry's stored data, after its encryption header.
void DamageEntry(const QString &zipFile, const QString &entry) {
  // An ASSERT in a helper leaves only the helper. The calling test goes on, with the package
  // undamaged, and then fails on its own expectations.
  QFile file(zipFile);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  const qsizetype name = bytes.indexOf(entry.toLatin1()); // the local header comes first
  ASSERT_GE(name, 30);
  // A local file header in a zip has 30 fixed bytes directly before the entry name, so stepping
  // back 30 from the name finds its start.
  const qsizetype header = name - 30;
  // The lengths are little-endian pairs, and the shift binds tighter than the OR. For
  // 001230004N001.jpg the bytes are 17 and 0, which gives 17; with no extra field the damaged byte
  // lies at header + 30 + 17 + 40.
  const int nameLength = uchar(bytes[header + 26]) | uchar(bytes[header + 27]) << 8;
  const int extraLength = uchar(bytes[header + 28]) | uchar(bytes[header + 29]) << 8;
  // XOR with a value other than zero always changes the byte. The file keeps its length, so
  // writing it back from the start leaves no old bytes at the end and all offsets in the zip stay
  // right.
  bytes[header + 30 + nameLength + extraLength + 40] ^= 0x5A;
  file.seek(0);
  file.write(bytes);
}

struct Case {
  const char *what;
  QString stem;
  std::function<void(const QString &folder)> make;
  QVector<int> codes; // of the deep failures, in order
};
} // namespace

// One folder with a sound package and a package made wrong on purpose for
// each fault of a page; each fault is a line of its own naming the page file.
TEST(DeepCheck, EachPageFaultOnOneFolder) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  const std::vector<Case> cases = {
      {"sound", "001230001N", [](const QString &f) { WritePackage(f, DeepBook("0001")); }, {}},
      {"duplicate book with a page replaced later: mark and day in its text",
       "001230002NM",
       [](const QString &f) {
         // The text contains the mark M between N and the row number 001, and a later day than a
         // batch would give. It has to pass as the book's own page.
         TFixtureBook b = DeepBook("0002");
         b.book_duplicated = "M";
         WriteWithPage1(f, b, StampedJpeg(64, 48, "0012345679001230002NM00114051120"));
       },
       {}},
      {"a page replaced later whose row keeps the old photograph's size",
       "001230010N",
       [](const QString &f) {
         // The text belongs to the right page, so the size of 60 x 40 is the only fault and the
         // only code expected.
         const TFixtureBook b = DeepBook("0010");
         WriteWithPage1(f, b, StampedJpeg(60, 40, "0012345679001230010N00114051120"));
       },
       {dcSizeDiffers}},
      {"cropped pages are smaller than their rows",
       "001230003N",
       [](const QString &f) {
         TFixtureBook b = DeepBook("0003");
         // This flag is what lets an image of 41 x 48 pass against a wider row. Without it, one
         // missing line of pixels is already a failure, as book 0007 shows.
         b.pageCropped = true;
         b.pageWidth = 65; // one white column beyond the edge is allowed too
         WriteWithPage1(f, b, StampedJpeg(41, 48, BatchHiddenText(b, 1)));
       },
       {}},
      {"damaged bytes of a page",
       "001230004N",
       [](const QString &f) {
         const TFixtureBook b = DeepBook("0004");
         DamageEntry(WritePackage(f, b), b.pageFile(1));
       },
       {dcDamagedEntry}},
      {"zip data that is not a whole JPEG",
       "001230005N",
       [](const QString &f) {
         const TFixtureBook b = DeepBook("0005");
         // The zip is written around the shortened page, so its checksum fits and the entry reads
         // without error. Only decoding the JPEG finds the fault, which keeps this case apart from
         // the damaged entry of 0004.
         const QByteArray page = PageJpeg(b, 1);
         WriteWithPage1(f, b, page.left(page.size() / 2));
       },
       {dcUndecodablePage}},
      {"a page of another book under the right name",
       "001230006N",
       [](const QString &f) { WriteWithPage1(f, DeepBook("0006"), PageJpeg(DeepBook("0099"), 1)); },
       {dcForeignPage}},
      {"a page whose size differs from its row",
       "001230007N",
       [](const QString &f) {
         const TFixtureBook b = DeepBook("0007");
         WriteWithPage1(f, b, StampedJpeg(64, 47, BatchHiddenText(b, 1)));
       },
       {dcSizeDiffers}},
      {"a page without identification text",
       "001230008N",
       [](const QString &f) { WriteWithPage1(f, DeepBook("0008"), PlainJpeg(64, 48)); },
       {dcNoIdentification}},
      {"an image under a name no row has; its row without image",
       "001230009N",
       [](const QString &f) {
         const TFixtureBook b = DeepBook("0009");
         // One wrong name gives two failures on two files: the image 001230009N001M.jpg has no
         // row, and the row of 001230009N001.jpg has no image.
         WriteWithPage1(f, b, PageJpeg(b, 1), "001230009N001M.jpg");
       },
       {dcImageWithoutRow, dcMissingImage}},
  };
  for (const Case &c : cases)
    c.make(folder);

  QStringList logged;
  QStringList progress;
  TRunFeedback feedback;
  feedback.log = [&logged](const QString &l) { logged << l; };
  feedback.pages = [&progress](const QString &stem, int done, int total) {
    progress << QStringLiteral("%1 %2/%3").arg(stem).arg(done).arg(total);
  };
  TPackageVerifier verifier(QStringLiteral("00123"), TKeys::Defaults());
  const TPackageDeepCheck deep(TKeys::Defaults(), 2);
  verifier.SetDeepCheck(&deep);
  const TVerifyResult r = verifier.VerifyFolder(folder, feedback);

  ASSERT_EQ(r.verdicts.size(), int(cases.size()));
  EXPECT_TRUE(r.deep);
  EXPECT_FALSE(r.cancelled);
  int sound = 0;
  for (const Case &c : cases) {
    // The verdicts are looked up by stem because the cases are not in the order of their names:
    // 0010 stands third in the list.
    const auto it = std::find_if(r.verdicts.begin(), r.verdicts.end(),
                                 [&](const TPackageVerdict &v) { return v.stem == c.stem; });
    ASSERT_NE(it, r.verdicts.end()) << c.what;
    QVector<int> codes;
    for (const TDeepFailure &failure : it->deepFailures)
      codes << failure.code;
    EXPECT_EQ(codes, c.codes) << c.what;
    EXPECT_TRUE(it->deepChecked) << c.what;
    EXPECT_EQ(it->pagesChecked, 3) << c.what;
    EXPECT_TRUE(progress.contains(c.stem + " 3/3")) << c.what;
    if (c.codes.isEmpty()) {
      ++sound;
      EXPECT_TRUE(it->ok()) << c.what;
      EXPECT_TRUE(logged.contains(QStringLiteral("فایل ") + c.stem +
                                  QStringLiteral(" با موفقیت پردازش شد ")))
          << c.what;
      continue;
    }
    // A package has a single code of its own, the one of its first deep failure; the others appear
    // only in their own lines.
    EXPECT_EQ(it->code, c.codes.first()) << c.what;
    EXPECT_FALSE(
        logged.contains(QStringLiteral("فایل ") + c.stem + QStringLiteral(" با موفقیت پردازش شد ")))
        << c.what;
    for (const TDeepFailure &failure : it->deepFailures) {
      const QString line = TPackageDeepCheck::FailureLine(c.stem, failure);
      EXPECT_TRUE(logged.contains(line)) << c.what;
      EXPECT_TRUE(line.startsWith(QStringLiteral("فایل ") + c.stem +
                                  QStringLiteral(" معتبر نیست ") + QStringLiteral(" Code: ") +
                                  QString::number(failure.code) + " (" +
                                  VerdictCodeReason(failure.code) + ") " + failure.file))
          << line.toStdString();
      EXPECT_TRUE(failure.file.startsWith(c.stem.left(10) + "001")) << c.what;
    }
    // A set, because pagesFailed counts files and not failures: a page with two faults counts
    // once.
    QSet<QString> files;
    for (const TDeepFailure &failure : it->deepFailures)
      files.insert(failure.file);
    EXPECT_EQ(it->pagesFailed, files.size()) << c.what;
    EXPECT_TRUE(logged.contains(TPackageDeepCheck::PagesLine(c.stem, 3, files.size()))) << c.what;
  }
  EXPECT_EQ(r.rows.size(), sound) << "a package with a failing page has no report row";
  EXPECT_EQ(r.failedCount(), int(cases.size()) - sound);
  EXPECT_EQ(r.pagesChecked(), 3 * int(cases.size()));
  // Ten packages, three of them sound, leave seven with failures. Six name one file and 0009 names
  // two, so eight pages failed: 10 - 3 + 1.
  EXPECT_EQ(r.pagesFailed(), int(cases.size()) - sound + 1);
  EXPECT_EQ(logged.last(), TPackageDeepCheck::SummaryLine(r.pagesChecked(), r.pagesFailed()));

  const auto foreign =
      std::find_if(r.verdicts.begin(), r.verdicts.end(),
                   [](const TPackageVerdict &v) { return v.stem == "001230006N"; });
  EXPECT_TRUE(foreign->line.contains(QStringLiteral("دفتر 0099N، ردیف 001"))) << "what it names";
}

namespace {
// A progressive JPEG keeps libjpeg's coefficients of the whole page while it is
// decoded: three bytes a pixel at 4:2:0, six at 4:4:4.
QByteArray ProgressiveJpeg(int width, int height) {
  // A single colour compresses to a small file, but the coefficients depend on the dimensions
  // alone. The page is cheap to store and still costly to decode.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPG");
  writer.setProgressiveScanWrite(true);
  writer.setQuality(50);
  writer.write(image);
  return bytes;
}
} // namespace

TEST(DeepCheck, PagesShareThePageMemoryBudget) {
  QTemporaryDir dir;
  // 2000 x 2000 progressive: 11 to 23 MiB of coefficients beside the 24 MiB of the
  // libraries' allowance; the pages of a plain package need the allowance alone.
  const TFixtureBook large = DeepBook("0001");
  WriteWithPage1(dir.path(), large, ProgressiveJpeg(2000, 2000));
  const QString zip = dir.filePath(large.stem() + ".zip");

  // Over a budget of 30 MiB the page fails with code 10 and says why.
  TPackageDeepCheck deep(TKeys::Defaults(), 2);
  // Four million pixels at three to six bytes are 11.4 to 22.9 MiB. With the allowance of 24 MiB
  // the page needs 35 to 47 MiB, which is above 30 whatever the colour sampling.
  deep.LimitPageMemory(size_t(30) << 20);
  TDeepCheckResult r = deep.Check(zip, PasswordOf(large), large.stem());
  QStringList found;
  for (const TDeepFailure &failure : r.failures)
    found << QString::number(failure.code) + ' ' + failure.file + ' ' + failure.detail;
  // The image also has the wrong size and no identification text, but a page refused for its
  // memory is not examined further, so one failure is all there is.
  ASSERT_EQ(r.failures.size(), 1) << found.join('\n').toStdString();
  EXPECT_EQ(r.failures[0].code, dcUndecodablePage);
  EXPECT_EQ(r.failures[0].file, large.pageFile(1));
  EXPECT_TRUE(r.failures[0].detail.contains("2000 x 2000 pixels need about"))
      << r.failures[0].detail.toStdString();
  EXPECT_TRUE(r.failures[0].detail.contains("above the memory budget of 30 MiB"));
  // The refused page still counts as checked.
  EXPECT_EQ(r.pagesChecked, 3);

  // Within a budget that takes one such page at a time, two of them are read in turn.
  TFixtureBook two = DeepBook("0002");
  TEntries entries = PackageEntries(two);
  entries[0].second = entries[1].second = ProgressiveJpeg(2000, 2000);
  WriteZip(dir.filePath(two.stem() + ".zip"), PasswordOf(two), entries);
  // One page of 35 to 47 MiB fits into 50 MiB, two together would need at least 70. The second has
  // to wait for the first instead of being refused.
  deep.LimitPageMemory(size_t(50) << 20);
  r = deep.Check(dir.filePath(two.stem() + ".zip"), PasswordOf(two), two.stem());
  EXPECT_EQ(r.pagesChecked, 3);
  // Other failures are expected here, since these images carry no identification text and do not
  // have the size of their rows. Only the code for an undecodable page would mean that the budget
  // had turned one away.
  for (const TDeepFailure &failure : r.failures)
    EXPECT_NE(failure.code, dcUndecodablePage) << failure.detail.toStdString();
}

// A book information document whose data are damaged fails with Code 9 naming it, in a
// deep run as in a plain one; one that reads but cannot be taken apart names it too.
TEST(DeepCheck, DamagedDocumentIsNamed) {
  QTemporaryDir dir;
  const TFixtureBook damaged = DeepBook("0001");
  DamageEntry(WritePackage(dir.path(), damaged), damaged.stem() + ".bookinfo");
  const TFixtureBook garbled = DeepBook("0002");
  TEntries entries = PackageEntries(garbled);
  QStringList lines = DocumentLines(garbled);
  // Only the content of this line is wrong and the zip entry itself is whole. The package
  // therefore gets the general code -1 and not the one for a damaged entry.
  lines[5] = QStringLiteral("00FF00FF");
  entries.last().second = lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
  WriteZip(dir.filePath(garbled.stem() + ".zip"), PasswordOf(garbled), entries);

  TPackageVerifier verifier(QStringLiteral("00123"), TKeys::Defaults());
  const TPackageDeepCheck deep(TKeys::Defaults(), 2);
  for (const bool deepRun : {false, true}) {
    // A null pointer switches the deep check off again, so the same verifier serves both passes.
    verifier.SetDeepCheck(deepRun ? &deep : nullptr);
    const TVerifyResult r = verifier.VerifyFolder(dir.path());
    ASSERT_EQ(r.verdicts.size(), 2);
    const TPackageVerdict &first = r.verdicts[0];
    EXPECT_EQ(first.code, dcDamagedEntry) << first.line.toStdString();
    EXPECT_TRUE(first.line.startsWith(InvalidPackageLine(first.stem, dcDamagedEntry)))
        << first.line.toStdString();
    EXPECT_TRUE(first.line.contains(QStringLiteral(" - 001230001N.bookinfo: داده فایل آسیب دیده "
                                                   "است: ")))
        << first.line.toStdString();
    const TPackageVerdict &second = r.verdicts[1];
    EXPECT_EQ(second.code, -1);
    EXPECT_TRUE(second.line.startsWith(InvalidPackageLine(second.stem, -1) +
                                       QStringLiteral(" - فایل 001230002N.bookinfo خوانده نشد: ")))
        << second.line.toStdString();
    // Neither package may reach the report in either mode, as a document that cannot be read gives
    // nothing to report.
    EXPECT_TRUE(r.rows.isEmpty());
  }
}

TEST(DeepCheck, CancelledRunJudgesNothingAndStops) {
  QTemporaryDir dir;
  WritePackage(dir.path(), DeepBook("0001"));
  WritePackage(dir.path(), DeepBook("0002"));
  bool cancel = false;
  TRunFeedback feedback;
  // The first page reported sets the flag, so the cancel arrives in the middle of the first
  // package. That package gets no verdict from the pages already read, and the second is not
  // judged either.
  feedback.pages = [&cancel](const QString &, int, int) { cancel = true; };
  feedback.cancelled = [&cancel] { return cancel; };
  TPackageVerifier verifier(QStringLiteral("00123"), TKeys::Defaults());
  const TPackageDeepCheck deep(TKeys::Defaults(), 1);
  verifier.SetDeepCheck(&deep);
  const TVerifyResult r = verifier.VerifyFolder(dir.path(), feedback);
  EXPECT_TRUE(r.cancelled);
  EXPECT_TRUE(r.rows.isEmpty());
  EXPECT_TRUE(r.verdicts.isEmpty()) << "the package being read when cancelled has no verdict";
}

TEST(DeepCheck, WithoutDeepNothingChanges) {
  QTemporaryDir dir;
  // Page 1 is no image at all, yet the package passes and gets its report row. A plain run does
  // not look into the pages; only the deep check does.
  WriteWithPage1(dir.path(), DeepBook("0001"), QByteArray("not a JPEG"));
  QStringList logged;
  TRunFeedback feedback;
  feedback.log = [&logged](const QString &l) { logged << l; };
  const TVerifyResult r =
      TPackageVerifier("00123", TKeys::Defaults()).VerifyFolder(dir.path(), feedback);
  EXPECT_EQ(logged, QStringList{QStringLiteral("فایل 001230001N با موفقیت پردازش شد ")});
  EXPECT_FALSE(r.deep);
  EXPECT_EQ(r.rows.size(), 1);
}
